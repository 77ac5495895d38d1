// The file in /dev/shm behind named objects.
#include "platform/os/shared_file.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <set>

#include "platform/os/byte_lock.h"
#include "platform/os/file.h"
#include "platform/os/never_destroyed.h"

namespace orn::os {
namespace {

constexpr char kDirectory[] = "/dev/shm/";
constexpr int kOpenFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;

constexpr off_t kInUseByte = 0;
constexpr off_t kGateByte = 1;
constexpr off_t kFirstObjectByte = 2;

struct OpenFiles {
  std::mutex mutex;
  std::set<SharedFile*> files;
};
OpenFiles& openFiles() { return neverDestroyed<OpenFiles>(); }

std::string ownPrefix() { return "orn." + std::to_string(geteuid()) + "."; }

// Names hold paths, which are too long for a file name: this is their 128-bit FNV-1a hash.
std::string pathOf(std::string_view name) {
  __extension__ using Hash = unsigned __int128;
  constexpr Hash kPrime = Hash{1} << 88 | 0x13B;
  Hash hash = Hash{0x6C62272E07BB0142} << 64 | 0x62B821756295C58D;
  for (const std::uint8_t byte : asBytes(name)) hash = (hash ^ byte) * kPrime;

  char digits[33];
  std::snprintf(digits, sizeof digits, "%016" PRIx64 "%016" PRIx64,
                static_cast<std::uint64_t>(hash >> 64), static_cast<std::uint64_t>(hash));
  return kDirectory + ownPrefix() + digits;
}

struct stat statusOf(const Descriptor& file) {
  struct stat status = {};
  fstat(file.get(), &status);
  return status;
}

bool isOursAlone(const Descriptor& file) {
  const struct stat status = statusOf(file);
  return S_ISREG(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

void removeIfUnused(const Descriptor& file, const std::string& path) {
  if (!tryLockByte(file.get(), kInUseByte, ByteLock::Exclusive)) return;
  if (statusOf(file).st_nlink > 0) unlink(path.c_str());
  unlockAllBytes(file.get());
}

}  // namespace

std::unique_lock<std::mutex> SharedFile::processLock() {
  [[maybe_unused]] static const int forkHandlers = pthread_atfork(
      [] { openFiles().mutex.lock(); }, [] { openFiles().mutex.unlock(); }, takeOwnLocksInChild);
  return std::unique_lock(openFiles().mutex);
}

// A forked child shares its parent's openings, so that each would release the other's locks, and
// the locks would outlive a killed parent.
void SharedFile::takeOwnLocksInChild() {
  for (SharedFile* file : openFiles().files) {
    file->descriptor_ = Descriptor(::open(file->path_.c_str(), kOpenFlags));
    file->uses_.clear();
    awaitLockByte(file->descriptor_.get(), kInUseByte, ByteLock::Shared);
    for (const auto& [object, holds] : file->holds_) {
      if (holds > 0)
        tryLockByte(file->descriptor_.get(), kFirstObjectByte + object, ByteLock::Shared);
    }
  }
  openFiles().mutex.unlock();
}

SharedFile::~SharedFile() {
  if (!descriptor_.isOpen()) return;
  openFiles().files.erase(this);
  if (!memory_.empty()) munmap(memory_.data(), memory_.size());
  unlockAllBytes(descriptor_.get());
  removeIfUnused(descriptor_, path_);
}

int SharedFile::open(std::string_view name, bool mayCreate) {
  path_ = pathOf(name);
  Descriptor file;
  do {
    file = Descriptor(::open(path_.c_str(), kOpenFlags | (mayCreate ? O_CREAT : 0), 0600));
    if (!file.isOpen()) return errno == ENOENT ? kNotFound : kAccessDenied;
    if (!isOursAlone(file) || !awaitLockByte(file.get(), kInUseByte, ByteLock::Shared)) {
      return kAccessDenied;
    }
  } while (statusOf(file).st_nlink == 0);  // its last user removed it while we waited
  descriptor_ = std::move(file);
  openFiles().files.insert(this);
  return kDone;
}

int SharedFile::createObject(unsigned object, const std::function<bool()>& prepare) {
  return holds_[object] > 0 ? kAlreadyExists : takeFirstHold(object, &prepare);
}

int SharedFile::openObject(unsigned object) {
  unsigned& holds = holds_[object];
  if (holds == 0) return takeFirstHold(object, nullptr);
  ++holds;
  return kDone;
}

int SharedFile::takeFirstHold(unsigned object, const std::function<bool()>* prepare) {
  const int file = descriptor_.get();
  const off_t byte = kFirstObjectByte + object;
  const auto behindGate = [&] {
    const bool exists = isLockedByOthers(file, byte);
    if (prepare && exists) return kAlreadyExists;
    if (!prepare && !exists) return kNotFound;
    if (prepare && !(*prepare)()) return kAccessDenied;
    return tryLockByte(file, byte, ByteLock::Shared) ? kDone : kAccessDenied;
  };

  if (!awaitLockByte(file, kGateByte, ByteLock::Exclusive)) return kAccessDenied;
  const int answer = behindGate();
  tryLockByte(file, kGateByte, ByteLock::None);
  if (answer == kDone) holds_[object] = 1;
  return answer;
}

void SharedFile::releaseObject(unsigned object) { countDown(holds_, object); }

bool SharedFile::addUse(unsigned object) {
  unsigned& uses = uses_[object];
  if (uses == 0 && !tryLockByte(descriptor_.get(), kFirstObjectByte + object, ByteLock::Shared)) {
    return false;
  }
  ++uses;
  return true;
}

void SharedFile::dropUse(unsigned object) { countDown(uses_, object); }

bool SharedFile::isUsed(unsigned object) const {
  const auto own = uses_.find(object);
  return (own != uses_.end() && own->second > 0) ||
         isLockedByOthers(descriptor_.get(), kFirstObjectByte + object);
}

void SharedFile::countDown(Counts& counts, unsigned object) {
  unsigned& count = counts[object];
  if (count > 0 && --count == 0) {
    tryLockByte(descriptor_.get(), kFirstObjectByte + object, ByteLock::None);
  }
}

bool SharedFile::resize(std::size_t size) { return ftruncate(descriptor_.get(), size) == 0; }

bool SharedFile::commit(std::size_t offset, std::size_t size) {
  return TEMP_FAILURE_RETRY(fallocate(descriptor_.get(), 0, offset, size)) == 0;
}

bool SharedFile::map() {
  // A mapping keeps its opening alive, and with it the locks, so it gets one of its own.
  const Descriptor file(::open(path_.c_str(), kOpenFlags));
  const std::size_t size = statusOf(file).st_size;
  void* start = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
  if (start == MAP_FAILED) return false;
  memory_ = {static_cast<std::uint8_t*>(start), size};
  return true;
}

void removeAbandonedSharedObjects() {
  std::vector<std::string> names;
  if (listDirectory(kDirectory, names) != 0) return;
  const std::string prefix = ownPrefix();
  for (const std::string& name : names) {
    if (!name.starts_with(prefix)) continue;
    const std::string path = kDirectory + name;
    const Descriptor file(::open(path.c_str(), kOpenFlags | O_NONBLOCK));
    if (file.isOpen() && isOursAlone(file)) removeIfUnused(file, path);
  }
}

}  // namespace orn::os
