// The lower layer: calls up into the higher one (what the check reports).
int HighLayerOnly();
int LowLayerOnly() { return HighLayerOnly() + 1; }
