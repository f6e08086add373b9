// An empty program, linked with the whole of one layer and the layers below
// it: it links only while that layer uses nothing of a layer above.
int main() { return 0; }
