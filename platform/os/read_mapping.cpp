// Read-only mappings, and the catching of faults in those of cut files.
#include "platform/os/read_mapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

namespace orn::os {

// In a form that a signal handler can read.
struct MappedRange {
  bool covers(std::uintptr_t address) const {
    return address >= begin.load() && address < end.load();
  }

  std::atomic<bool> taken = false;
  std::atomic<std::uintptr_t> begin = 0;
  std::atomic<std::uintptr_t> end = 0;  // 0 while nothing is mapped
  std::atomic<bool> damaged = false;
};

namespace {

// Well beyond what a server holds open: a kept session maps about a dozen files.
constexpr std::size_t kMostMappings = 8192;
std::array<MappedRange, kMostMappings> ranges;

std::uintptr_t pageSize = 0;
struct sigaction previousAction {};

// Lets whoever had the signal before us have it.
void passOn(int signal, siginfo_t* info, void* context) {
  if ((previousAction.sa_flags & SA_SIGINFO) != 0) {
    return previousAction.sa_sigaction(signal, info, context);
  }
  if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
    return previousAction.sa_handler(signal);
  }
  // The fault comes again as soon as this returns, and now ends the process.
  std::signal(SIGBUS, SIG_DFL);
}

// A read past the end of a file that was cut after it was mapped. The damage is noted before the
// page of zeros can be seen, so that no reader takes the zeros for the file's bytes.
void onBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (MappedRange& range : ranges) {
    if (!range.covers(address)) continue;
    range.damaged.store(true);
    void* page = reinterpret_cast<void*>(address & ~(pageSize - 1));
    constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED;
    if (mmap(page, pageSize, PROT_READ, kFlags, -1, 0) != MAP_FAILED) return;
  }
  passOn(signal, info, context);
}

void catchBusErrors() {
  pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = onBusError;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &previousAction);
}

MappedRange* takeRange() {
  for (MappedRange& range : ranges) {
    if (!range.taken.exchange(true)) return &range;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<ReadMapping> ReadMapping::of(int descriptor, std::uint64_t size) {
  static std::once_flag caught;
  std::call_once(caught, catchBusErrors);
  if (size == 0 || size > SIZE_MAX) return nullptr;
  MappedRange* range = takeRange();
  if (range == nullptr) return nullptr;
  void* bytes = mmap(nullptr, size, PROT_READ, MAP_SHARED, descriptor, 0);
  if (bytes == MAP_FAILED) {
    range->taken.store(false);
    return nullptr;
  }
  range->begin.store(reinterpret_cast<std::uintptr_t>(bytes));
  range->end.store(reinterpret_cast<std::uintptr_t>(bytes) + size);
  return std::unique_ptr<ReadMapping>(
      new ReadMapping(*range, static_cast<const std::uint8_t*>(bytes), size));
}

ReadMapping::~ReadMapping() {
  range_.end.store(0);
  range_.begin.store(0);
  munmap(const_cast<std::uint8_t*>(bytes_), size_);
  range_.damaged.store(false);
  range_.taken.store(false);
}

bool ReadMapping::copy(std::uint64_t offset, ByteSpan into) const {
  if (offset > size_ || into.size() > size_ - offset || range_.damaged.load()) return false;
  std::memcpy(into.data(), bytes_ + offset, into.size());
  // A fault in another thread may have put zeros in the place of what was copied.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return !range_.damaged.load();
}

}  // namespace orn::os
