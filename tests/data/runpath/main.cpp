// A program with an empty run path entry, for the run path check.
int main() { return 0; }
