// A shared library with nothing to initialise: the baseline cost of loading
// and unloading a library.
extern "C" int emptyLibraryMarker() { return 0; }
