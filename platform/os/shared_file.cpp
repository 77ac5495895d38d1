// The file in /dev/shm behind named objects.
#include "platform/os/shared_file.h"

#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <set>
#include <vector>

#include "platform/os/byte_lock.h"
#include "platform/os/file.h"
#include "platform/os/never_destroyed.h"

namespace orn::os {
namespace {

// The names in /dev/shm are in everyone's view, and a name that another user takes before us
// cannot be taken back: the directory is sticky. So the names there are not known in advance:
//
//   /dev/shm/orn.<uid>.<hash of the key directory>.<random>/   mode 0700, this user's alone
//     <hash of the name>                                       the file of one name
//
// The key directory is the key's text up to its last '/': the instance's directory or its data
// directory. Our processes find the directory in /dev/shm by its owner, which nobody else can
// fake. A process that finds none makes one, with a new random part, while it holds the lock
// file in the key directory (empty, mode 0600), so that only one of ours exists at a time. That
// also passes over a name that another user has taken, and leaves nobody behind: a directory
// that holds the file of a live object can be neither removed nor taken.
constexpr const char* kDirectory = kSharedObjectsRoot;
constexpr std::size_t kRandomBytes = 16;
constexpr int kOpenFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
constexpr int kDrawAttempts = 8;

constexpr off_t kInUseByte = 0;
constexpr off_t kGateByte = 1;
constexpr off_t kFirstObjectByte = 2;
constexpr char kLockFile[] = "ornshm.lck";

struct OpenFiles {
  std::mutex mutex;
  std::set<SharedFile*> files;
};
OpenFiles& openFiles() { return neverDestroyed<OpenFiles>(); }

std::string ownPrefix() { return "orn." + std::to_string(geteuid()) + "."; }

std::string hexOf(std::span<const std::uint8_t> bytes) {
  std::string digits;
  for (const std::uint8_t byte : bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    digits += kDigits[byte >> 4];
    digits += kDigits[byte & 15];
  }
  return digits;
}

// Names hold paths, which are too long for a file name: this is their 128-bit FNV-1a hash.
std::string fileNameOf(std::string_view name) {
  __extension__ using Hash = unsigned __int128;
  constexpr Hash kPrime = Hash{1} << 88 | 0x13B;
  Hash hash = Hash{0x6C62272E07BB0142} << 64 | 0x62B821756295C58D;
  for (const std::uint8_t byte : asBytes(name)) hash = (hash ^ byte) * kPrime;

  char digits[33];
  std::snprintf(digits, sizeof digits, "%016" PRIx64 "%016" PRIx64,
                static_cast<std::uint64_t>(hash >> 64), static_cast<std::uint64_t>(hash));
  return digits;
}

std::string keyDirectoryOf(std::string_view keyText) {
  const auto slash = keyText.rfind('/');
  return slash == keyText.npos ? "" : std::string(keyText.substr(0, slash + 1));
}

// What the name in /dev/shm of the key directory's objects begins with.
std::string directoryPrefixOf(std::string_view keyDirectory) {
  return ownPrefix() + fileNameOf(keyDirectory) + ".";
}

bool isHex(std::string_view text, std::size_t length) {
  return text.size() == length && std::ranges::all_of(text, [](char digit) {
           return (digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f');
         });
}

// A file of one name, as `fileNameOf` makes it.
bool isObjectFileName(std::string_view name) { return isHex(name, 32); }

// A directory as `findObjectDirectory` makes it, with `prefix` and a random part. Anything else
// there may be somebody's data, even with our prefix: a user may keep an index in /dev/shm.
bool isObjectDirectoryName(std::string_view name, std::string_view prefix) {
  return name.starts_with(prefix) && isHex(name.substr(prefix.size()), 2 * kRandomBytes);
}

bool isObjectDirectoryName(std::string_view name) {
  const std::string prefix = ownPrefix();
  const auto dot = name.find('.', prefix.size());
  return name.starts_with(prefix) && dot != name.npos &&
         isObjectFileName(name.substr(prefix.size(), dot - prefix.size())) &&
         isObjectDirectoryName(name, name.substr(0, dot + 1));
}

struct stat statusOf(const Descriptor& file) {
  struct stat status = {};
  fstat(file.get(), &status);
  return status;
}

bool isOursAlone(const struct stat& status, mode_t type) {
  return (status.st_mode & S_IFMT) == type && status.st_uid == geteuid() &&
         (status.st_mode & 077) == 0;
}

bool isOursAlone(const Descriptor& file) { return isOursAlone(statusOf(file), S_IFREG); }

// kNotFound when the name is gone or is not a directory of ours alone; kAccessDenied when it
// cannot be looked at, as when this process is out of descriptors.
int openOwnDirectory(const std::string& path, Descriptor& directory) {
  directory = Descriptor(::open(path.c_str(), kDirectoryFlags));
  if (!directory.isOpen()) {
    const bool isOther = errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == EACCES;
    return isOther ? kNotFound : kAccessDenied;
  }
  if (isOursAlone(statusOf(directory), S_IFDIR)) return kDone;
  directory = {};
  return kNotFound;
}

std::optional<std::string> drawRandomPart() {
  std::uint8_t bytes[kRandomBytes] = {};
  if (TEMP_FAILURE_RETRY(getrandom(bytes, sizeof bytes, 0)) != sizeof bytes) return std::nullopt;
  return hexOf(bytes);
}

// A failure to look is no sign that there is none: a directory made then would stand beside the
// one in use, and later processes could find either.
int findOwnDirectory(const std::string& prefix, Descriptor& directory, std::string& path) {
  std::vector<std::string> names;
  if (listDirectory(kDirectory, names) != 0) return kAccessDenied;
  for (const std::string& name : names) {
    if (!isObjectDirectoryName(name, prefix)) continue;
    path = kDirectory + name;
    if (const int answer = openOwnDirectory(path, directory); answer != kNotFound) return answer;
  }
  return kNotFound;
}

// Only this user can open the file, so the wait is for one of our own processes, and short.
bool lockAlone(const Descriptor& file) {
  const struct stat status = statusOf(file);
  if (!S_ISREG(status.st_mode) || status.st_uid != geteuid()) return false;
  if ((status.st_mode & 077) != 0 && fchmod(file.get(), 0600) != 0) return false;
  return TEMP_FAILURE_RETRY(flock(file.get(), LOCK_EX)) == 0;
}

// The directory in /dev/shm of the key's objects, which is made when `mayCreate` and missing.
int findObjectDirectory(std::string_view keyText, bool mayCreate, Descriptor& directory,
                        std::string& path) {
  const std::string home = keyDirectoryOf(keyText);
  if (home.empty()) return kAccessDenied;
  const std::string prefix = directoryPrefixOf(home);
  if (const int answer = findOwnDirectory(prefix, directory, path);
      answer != kNotFound || !mayCreate) {
    return answer;
  }

  const Descriptor lock(::open((home + kLockFile).c_str(), kOpenFlags | O_CREAT, 0600));
  if (!lock.isOpen() || !lockAlone(lock)) return kAccessDenied;
  const auto underLock = [&] {
    if (const int answer = findOwnDirectory(prefix, directory, path); answer != kNotFound) {
      return answer;
    }
    for (int attempt = 0; attempt < kDrawAttempts; ++attempt) {
      const std::optional<std::string> part = drawRandomPart();
      if (!part) return kAccessDenied;
      path = kDirectory + prefix + *part;
      const bool made = mkdir(path.c_str(), 0700) == 0;
      if (!made && errno != EEXIST) return kAccessDenied;
      const int answer = openOwnDirectory(path, directory);
      if (answer == kDone) return kDone;
      if (made) rmdir(path.c_str());  // one that we cannot use is nobody's to find
      // Taken, or removed at once as empty by another process that tidies up: another draw.
      if (answer != kNotFound) return answer;
    }
    return kAccessDenied;
  };
  const int answer = underLock();
  flock(lock.get(), LOCK_UN);
  return answer;
}

void removeIfUnused(const Descriptor& file, const std::string& path) {
  if (!tryLockByte(file.get(), kInUseByte, ByteLock::Exclusive)) return;
  if (statusOf(file).st_nlink > 0) {
    unlink(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());  // fails while it holds other files
  }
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

int SharedFile::open(std::string_view keyText, std::string_view kind, bool mayCreate) {
  const std::string name = fileNameOf(std::string(kind).append(keyText));
  for (;;) {
    Descriptor directory;
    std::string directoryPath;
    if (const int answer = findObjectDirectory(keyText, mayCreate, directory, directoryPath)) {
      return answer;
    }
    Descriptor file(
        ::openat(directory.get(), name.c_str(), kOpenFlags | (mayCreate ? O_CREAT : 0), 0600));
    if (!file.isOpen() && errno != ENOENT) return kAccessDenied;
    if (!file.isOpen() && !mayCreate) return kNotFound;
    if (!file.isOpen()) continue;  // the directory lost its last file and went, so it is made anew
    if (!isOursAlone(file) || !awaitLockByte(file.get(), kInUseByte, ByteLock::Shared)) {
      return kAccessDenied;
    }
    if (statusOf(file).st_nlink == 0) continue;  // its last user removed it while we waited
    path_ = directoryPath + '/' + name;
    descriptor_ = std::move(file);
    openFiles().files.insert(this);
    return kDone;
  }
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
  for (const std::string& name : names) {
    if (!isObjectDirectoryName(name)) continue;
    const std::string path = kDirectory + name;
    Descriptor directory;
    std::vector<std::string> files;
    if (openOwnDirectory(path, directory) != kDone || listDirectory(path, files) != 0) continue;
    for (const std::string& fileName : files) {
      if (!isObjectFileName(fileName)) continue;
      const Descriptor file(::openat(directory.get(), fileName.c_str(), kOpenFlags | O_NONBLOCK));
      if (file.isOpen() && isOursAlone(file)) removeIfUnused(file, path + '/' + fileName);
    }
    rmdir(path.c_str());  // also one that was empty before
  }
}

bool isSharedObjectsDirectoryName(std::string_view name) { return isObjectDirectoryName(name); }

std::string obstacleToSharedObjects(std::string_view keyText) {
  const std::string home = keyDirectoryOf(keyText);
  if (home.empty()) return "the name " + std::string(keyText) + " holds no directory";
  for (const std::string& path : {home, home + kLockFile}) {
    struct stat status = {};
    if (lstat(path.c_str(), &status) == 0 && status.st_uid != geteuid()) {
      return path + " belongs to " + ownerOf(path);
    }
  }
  return "";
}

}  // namespace orn::os
