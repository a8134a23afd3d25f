// A library with nothing of its own to run: whatever runs when it is loaded is what it names for the
// system's loader to load beside it (a filter, a library it needs).

extern "C" int VelmoraPlainAnswer() { return 7; }
