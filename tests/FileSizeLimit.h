#pragma once
// Lowers the largest file this process may write, for the length of a scope: a
// write beyond it fails with EFBIG, as on a disk that has filled up (the signal
// that would end the process is ignored meanwhile).

#include <csignal>

#include <sys/resource.h>

class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &FFormer);
    FFormerHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = FFormer;
    lower.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FFormer);
    std::signal(SIGXFSZ, FFormerHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

  // For a child process before it runs a program: the limit and the ignored signal
  // both carry over.
  static void InChild(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower{};
    ::getrlimit(RLIMIT_FSIZE, &lower);
    lower.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }

private:
  rlimit FFormer{};
  void (*FFormerHandler)(int) = nullptr;
};
