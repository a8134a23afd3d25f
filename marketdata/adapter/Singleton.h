#pragma once
// A process-wide object made on first use and never destroyed: threads that are still running when
// the process exits (a data thread the application never shut down) can keep using it, and no exit
// handler waits for them.

template <class T>
class PSingleton {
 public:
  static T& Instance() {
    static T* const pInstance = new T();
    return *pInstance;
  }
};
