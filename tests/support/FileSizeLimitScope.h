#pragma once
// Makes this process's writes fail past a file size limit while it lives (EFBIG instead of the
// signal), as a full disk would; any user may lower the limit and raise it again to where it was.

#include <signal.h>
#include <sys/resource.h>

class FileSizeLimitScope {
 public:
  explicit FileSizeLimitScope(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimitScope() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimitScope(const FileSizeLimitScope&) = delete;
  FileSizeLimitScope& operator=(const FileSizeLimitScope&) = delete;

 private:
  rlimit saved_{};
  sighandler_t oldHandler_;
};
