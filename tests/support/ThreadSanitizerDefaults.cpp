// Linked into every test program of a ThreadSanitizer build. The Qt libraries and the GLib under
// their event loops are not instrumented: their locks and semaphores are futexes and atomics the
// sanitizer cannot see, so memory they allocate on one thread and free on another (the painter's
// worker pool filling a large widget, say, each of its threads with an event loop of its own) looks
// like a race. The calls those libraries make themselves are left out; every access of our own code
// is still checked.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so.6\n"
         "called_from_lib:libQt6Gui.so.6\n"
         "called_from_lib:libglib-2.0.so.0\n";
}
