// A library found only beside the caller library.
extern "C" int vendra_peer() {
    return 42;
}
