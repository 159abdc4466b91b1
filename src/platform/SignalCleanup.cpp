#include "platform/SignalCleanup.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int MaxGuarded = 64;
constexpr std::size_t MaxPath = 4096;

struct TSlot {
  std::atomic<bool> Used{false};
  TRemoveOnSignal::TKind Kind = TRemoveOnSignal::File;
  char Path[MaxPath];
};

// The names of a folder's entries are read into this, in the handler; only one
// handler runs at a time (the others wait), so one buffer serves.
alignas(8) char FolderEntries[8192];

// Removes what the folder holds and then the folder, with nothing but system calls.
void RemoveFolder(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    // Each pass reads the folder from its start again, since removing entries while
    // reading may skip some; a pass that removes nothing ends it.
    for (int pass = 0; pass < 1000; ++pass) {
      bool removed = false;
      ::lseek(fd, 0, SEEK_SET);
      for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, FolderEntries, sizeof FolderEntries);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
          const auto* entry = reinterpret_cast<const struct dirent64*>(FolderEntries + at);
          at += entry->d_reclen;
          const char* name = entry->d_name;
          if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
          if (::unlinkat(fd, name, 0) == 0) removed = true;
        }
      }
      if (!removed) break;
    }
    ::close(fd);
  }
  ::rmdir(path);
}

TSlot Slots[MaxGuarded];
// The process that guards the files: a child between fork and exec inherits the
// handler, and must not remove its parent's files.
std::atomic<pid_t> Owner{0};
// Taking and giving back slots, and installing the handler; never in the handler.
std::mutex SlotsMutex;
bool Installed = false;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "the handler reads these without a lock");

extern "C" void RemoveGuardedFilesAndEnd(int signal) {
  const int savedErrno = errno;
  if (::getpid() == Owner.load(std::memory_order_acquire)) {
    // Files first: a guarded file may lie in a guarded folder.
    for (TSlot& slot : Slots)
      if (slot.Used.load(std::memory_order_acquire) && slot.Kind == TRemoveOnSignal::File)
        ::unlink(slot.Path);
    for (TSlot& slot : Slots)
      if (slot.Used.load(std::memory_order_acquire) && slot.Kind == TRemoveOnSignal::Folder)
        RemoveFolder(slot.Path);
  }
  // End as the signal would have ended the program without us: the default action,
  // once this handler returns and the signal is no longer blocked. A fault (SIGSEGV)
  // that the raise does not end would recur at once under the default action too.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
  errno = savedErrno;
}

void InstallHandler() {
  if (Installed) return;
  Installed = true;
  const std::vector<int> ending = TRemoveOnSignal::EndingSignals();
  struct sigaction action {};
  action.sa_handler = RemoveGuardedFilesAndEnd;
  // While one of them is handled the others wait: the files go once.
  sigemptyset(&action.sa_mask);
  for (const int s : ending)
    sigaddset(&action.sa_mask, s);
  for (const int s : ending) {
    struct sigaction former {};
    if (::sigaction(s, nullptr, &former) != 0) continue;
    // An ignored signal stays ignored, and one that another part of the process
    // (a sanitizer, a debugger's helper) handles stays with it.
    const bool plain = (former.sa_flags & SA_SIGINFO) == 0 && former.sa_handler == SIG_DFL;
    if (plain) ::sigaction(s, &action, nullptr);
  }
}

} // namespace

std::vector<int> TRemoveOnSignal::EndingSignals() {
  std::vector<int> ending = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                              SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                              SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSYS};
#ifdef SIGSTKFLT
  ending.push_back(SIGSTKFLT);
#endif
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
    ending.push_back(s);
  return ending;
}

TRemoveOnSignal::TRemoveOnSignal(const QByteArray& path, TKind kind) {
  if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= MaxPath || path.contains('\0')) return;
  const std::lock_guard lock(SlotsMutex);
  for (int i = 0; i < MaxGuarded; ++i) {
    TSlot& slot = Slots[i];
    if (slot.Used.load(std::memory_order_relaxed)) continue;
    std::memcpy(slot.Path, path.constData(), static_cast<std::size_t>(path.size()) + 1);
    slot.Kind = kind;
    Owner.store(::getpid(), std::memory_order_release);
    slot.Used.store(true, std::memory_order_release);
    FSlot = i;
    InstallHandler();
    return;
  }
}

TRemoveOnSignal::~TRemoveOnSignal() {
  if (FSlot < 0) return;
  const std::lock_guard lock(SlotsMutex);
  Slots[FSlot].Used.store(false, std::memory_order_release);
}

TSignalsHeld::TSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int s : TRemoveOnSignal::EndingSignals())
    sigaddset(&ending, s);
  // Faults are not held: one raised while they wait would end the program unhandled.
  for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
    sigdelset(&ending, s);
  ::pthread_sigmask(SIG_BLOCK, &ending, &FFormer);
}

TSignalsHeld::~TSignalsHeld() {
  ::pthread_sigmask(SIG_SETMASK, &FFormer, nullptr);
}

TGuardedTemporaryFile::~TGuardedTemporaryFile() {
  if (autoRemove()) remove();
}

bool TGuardedTemporaryFile::open(OpenMode flags) {
  if (!QTemporaryFile::open(flags)) return false;
  if (!FGuard) FGuard = std::make_unique<TRemoveOnSignal>(QFile::encodeName(fileName()));
  return true;
}
