// The higher layer: calling down is fine.
int LowLayerOnly();
int HighLayerOnly() { return 2; }
int HighCallsDown() { return LowLayerOnly(); }
