// Read-only mappings, the leases that tell when their files change, and the catching of faults in
// those of cut files.
#include "platform/os/read_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace orn::os {

// In a form that a signal handler can read.
struct MappedRange {
  bool covers(std::uintptr_t address) const {
    return address >= begin.load() && address < end.load();
  }
  // For the next mapping, once this one's file holds no lease for it.
  void giveBack() {
    descriptor.store(-1);
    damaged.store(false);
    taken.store(false);
  }

  std::atomic<bool> taken = false;
  std::atomic<int> descriptor = -1;  // of the file, while it holds a lease for the mapping
  std::atomic<std::uintptr_t> begin = 0;
  std::atomic<std::uintptr_t> end = 0;  // 0 while nothing is mapped
  std::atomic<bool> damaged = false;
};

namespace {

// Well beyond what a server holds open: a kept session maps about a dozen files.
constexpr std::size_t kMostMappings = 8192;
std::array<MappedRange, kMostMappings> ranges;

std::uintptr_t pageSize = 0;
int leaseSignal = 0;
struct sigaction previousBusAction {};

// What a handler changes of the interrupted code's state.
class KeptErrno {
 public:
  KeptErrno() : saved_(errno) {}
  KeptErrno(const KeptErrno&) = delete;
  ~KeptErrno() { errno = saved_; }

 private:
  int saved_;
};

// Lets whoever had the signal before us have it.
void passOn(int signal, siginfo_t* info, void* context) {
  if ((previousBusAction.sa_flags & SA_SIGINFO) != 0) {
    return previousBusAction.sa_sigaction(signal, info, context);
  }
  if (previousBusAction.sa_handler == SIG_IGN) {
    // A fault comes again as soon as this returns, and the system then ends the process as it
    // ends one that ignores it. A signal that was sent stays ignored.
    if (info->si_code <= 0) return;
  } else if (previousBusAction.sa_handler != SIG_DFL) {
    return previousBusAction.sa_handler(signal);
  }
  // A fault comes again as soon as this returns, and now ends the process. A signal that was sent
  // does not, so it is sent again; it waits until this returns.
  std::signal(SIGBUS, SIG_DFL);
  if (info->si_code <= 0) std::raise(SIGBUS);
}

// A read past the end of a file that was cut after it was mapped, or one that the disk could not
// answer. The damage is noted before the page of zeros can be seen, so that no reader takes the
// zeros for the file's bytes.
void onBusError(int signal, siginfo_t* info, void* context) {
  const KeptErrno keptErrno;
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  bool ours = false;
  if (info->si_code > 0) {  // a fault, with an address
    for (MappedRange& range : ranges) {
      if (!range.covers(address)) continue;
      range.damaged.store(true);
      ours = true;
    }
  }
  void* page = reinterpret_cast<void*>(address & ~(pageSize - 1));
  constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED;
  if (ours && mmap(page, pageSize, PROT_READ, kFlags, -1, 0) != MAP_FAILED) return;
  passOn(signal, info, context);
}

// Another opener is about to write to the file or cut it, and waits until its lease is given back.
// From now on its reads go to the file.
void giveUpLease(int descriptor) {
  for (MappedRange& range : ranges) {
    if (range.descriptor.load() == descriptor) range.damaged.store(true);
  }
  fcntl(descriptor, F_SETLEASE, F_UNLCK);
}

// For the moment before a lease is told to its watcher (see takeLease).
void onLeaseBreak(int, siginfo_t* info, void*) {
  const KeptErrno keptErrno;
  giveUpLease(info->si_fd);
}

// A thread of its own waits for the news of the leases, so that it is heard at once even when the
// thread that holds the lease is the one that opens the file for writing, and waits in the system
// for it. (A handler may not run before that wait ends: the thread sanitizer runs one only once
// the thread has come back from the system.)
std::atomic<pid_t> leaseWatcher = 0;

void watchLeases() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, leaseSignal);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  leaseWatcher.store(gettid());
  leaseWatcher.notify_all();
  for (;;) {
    siginfo_t info;
    if (sigwaitinfo(&signals, &info) == leaseSignal) giveUpLease(info.si_fd);
  }
}

void catchSignals() {
  pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = onBusError;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &previousBusAction);

  // A signal of its own, since only such a one says which file it is about.
  leaseSignal = SIGRTMIN + 4;
  action.sa_sigaction = onLeaseBreak;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigaction(leaseSignal, &action, nullptr);
  try {
    std::thread(watchLeases).detach();
    leaseWatcher.wait(0);
  } catch (const std::system_error&) {
    // Without a watcher no lease is taken, and nothing is mapped.
  }
}

MappedRange* takeRange() {
  for (MappedRange& range : ranges) {
    if (!range.taken.exchange(true)) return &range;
  }
  return nullptr;
}

// Nobody else has the file open for writing, and whoever opens it so or cuts it waits until the
// process has been told. Answers 0 or an error.
int takeLease(int descriptor) {
  if (leaseWatcher.load() == 0) return EAGAIN;
  if (fcntl(descriptor, F_SETSIG, leaseSignal) != 0) return errno;
  if (fcntl(descriptor, F_SETLEASE, F_RDLCK) != 0) return errno;
  // Taking the lease made the process its owner, and any of its threads may hear of it.
  const f_owner_ex watcher{F_OWNER_TID, leaseWatcher.load()};
  if (fcntl(descriptor, F_SETOWN_EX, &watcher) == 0) return 0;
  const int error = errno;
  fcntl(descriptor, F_SETLEASE, F_UNLCK);
  return error;
}

std::uint64_t sizeOf(int descriptor) {
  struct stat status;
  return fstat(descriptor, &status) == 0 ? status.st_size : 0;
}

}  // namespace

std::unique_ptr<ReadMapping> ReadMapping::of(int descriptor) {
  static std::once_flag caught;
  std::call_once(caught, catchSignals);
  MappedRange* range = takeRange();
  if (range == nullptr) return nullptr;
  range->descriptor.store(descriptor);
  if (takeLease(descriptor) != 0) {
    range->giveBack();
    return nullptr;
  }
  // Measured under the lease, so that a cut since is told.
  const std::uint64_t size = sizeOf(descriptor);
  void* bytes = size == 0 || size > SIZE_MAX || range->damaged.load()
                    ? MAP_FAILED
                    : mmap(nullptr, size, PROT_READ, MAP_SHARED, descriptor, 0);
  if (bytes == MAP_FAILED) {
    fcntl(descriptor, F_SETLEASE, F_UNLCK);
    range->giveBack();
    return nullptr;
  }
  range->begin.store(reinterpret_cast<std::uintptr_t>(bytes));
  range->end.store(reinterpret_cast<std::uintptr_t>(bytes) + size);
  return std::unique_ptr<ReadMapping>(
      new ReadMapping(*range, descriptor, static_cast<const std::uint8_t*>(bytes), size));
}

ReadMapping::~ReadMapping() {
  range_.end.store(0);
  range_.begin.store(0);
  munmap(const_cast<std::uint8_t*>(bytes_), size_);
  fcntl(descriptor_, F_SETLEASE, F_UNLCK);
  range_.giveBack();
}

bool ReadMapping::copy(std::uint64_t offset, ByteSpan into) const {
  if (offset > size_ || into.size() > size_ - offset || range_.damaged.load()) return false;
  std::memcpy(into.data(), bytes_ + offset, into.size());
  // A writer may have changed the file meanwhile, or a fault in another thread put zeros in the
  // place of what was copied. Either was noted first, so it shows to a look that comes after the
  // copy's loads. GCC's thread sanitizer refuses the fence that keeps them in order; on x86 a fence
  // of the compiler keeps them so too.
#if defined(__SANITIZE_THREAD__)
  std::atomic_signal_fence(std::memory_order_acquire);
#else
  std::atomic_thread_fence(std::memory_order_acquire);
#endif
  return !range_.damaged.load();
}

}  // namespace orn::os
