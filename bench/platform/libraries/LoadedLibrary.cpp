// A library for the load benchmark to load and unload.
extern "C" int bench_loaded_answer() { return 42; }
