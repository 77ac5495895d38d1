// Files and directories, on top of the system calls.
#include "platform/os/file.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "platform/os/byte_lock.h"
#include "platform/os/file_seam.h"

namespace orn::os {
namespace {

// Wraps system calls so that each failure comes back as an errno value. Operations that change
// files first ask the seam, whose non-zero answer takes the place of the call, and many results
// then pass through noted(), which keeps a thread's first real failure. An open File remembers its
// path only when it may write, so an empty writablePath_ also marks a read-only file. Durable
// changes build on each other: replaceFile() writes and syncs through a File, then renameFile()
// swaps the name and syncs the directory.
constexpr mode_t kOwnerOnlyFile = 0600;
constexpr mode_t kOwnerOnlyDirectory = 0700;

// The weak symbol has a null address when nobody defines it, so it must be tested before the call.
int askSeam(FileOperation operation, const std::string& path, const char* target = nullptr) {
  return ornFileSeam ? ornFileSeam(operation, path.c_str(), target) : 0;
}

// It reads errno, so the system call has to be the last thing that ran before it.
int errorOf(long result) { return result < 0 ? errno : 0; }

thread_local std::optional<FailedFileOperation> firstFailure;

// Passes the answer of an operation on `path` through, keeping it when it is the first failure.
int noted(const std::string& path, int error) {
  const bool isAnswer = error == ENOENT || error == EEXIST || error == EBUSY;
  // Once set, the failure stays until forgetFileFailures(), so a later error that merely follows
  // from the first does not hide it. Read-only files pass an empty path and leave no record.
  if (error != 0 && !isAnswer && !path.empty() && !firstFailure)
    firstFailure = FailedFileOperation{path, error};
  return error;
}

// The result ends with a slash: "/a/b//" is cut to "/a/b" and gives "/a/", a bare "name" gives
// "./", and "/" gives itself.
std::string parentOf(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t separator = path.rfind('/');
  return separator == path.npos ? "./" : std::string(path.substr(0, separator + 1));
}

int openFlags(OpenMode mode) {
  // O_NONBLOCK changes nothing for a regular file without a lease (see openDescriptor), and keeps a
  // pipe in its place from hanging us.
  constexpr int kAlways = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  switch (mode) {
    case OpenMode::Read:
      return kAlways | O_RDONLY;
    case OpenMode::ReadWrite:
      return kAlways | O_RDWR;
    case OpenMode::CreateNew:
      return kAlways | O_RDWR | O_CREAT | O_EXCL;
    default:
      return kAlways | O_RDWR | O_CREAT;
  }
}

// A file replaced by a rename or unlinked stays open with a link count of 0.
bool hasLostItsName(int descriptor) {
  struct stat status;
  return fstat(descriptor, &status) == 0 && status.st_nlink == 0;
}

// An opener shows what it does and what it denies by shared locks on four bytes far behind the end
// of the file. A lock on the whole file makes looking and showing one step.
int claimShare(int descriptor, bool writes, ShareMode share) {
  constexpr off_t kReads = off_t{1} << 62;
  constexpr off_t kWrites = kReads + 2;
  constexpr off_t kDeniesReading = kReads + 4;
  constexpr off_t kDeniesWriting = kReads + 6;
  // Each row that applies shows one byte and is refused if another opener holds its counterpart.
  // Two writers with DenyWrite: the first holds kReads, kWrites and kDeniesWriting, so the second
  // passes the first row and fails at the second, where kDeniesWriting is taken. Rows also look at
  // bytes that earlier rows have just locked, so only the locks of others may count.
  const struct {
    bool applies;
    off_t shows;
    off_t clashesWith;
  } claims[] = {
      {true, kReads, kDeniesReading},
      {writes, kWrites, kDeniesWriting},
      {share == ShareMode::DenyReadWrite || share == ShareMode::DenyRead, kDeniesReading, kReads},
      {share == ShareMode::DenyReadWrite || share == ShareMode::DenyWrite, kDeniesWriting, kWrites},
  };

  if (TEMP_FAILURE_RETRY(flock(descriptor, LOCK_EX)) != 0) return errno;
  const bool granted = std::all_of(std::begin(claims), std::end(claims), [&](const auto& claim) {
    return !claim.applies || (!isLockedByOthers(descriptor, claim.clashesWith) &&
                              tryLockByte(descriptor, claim.shows, ByteLock::Shared));
  });
  // The rows before the refused one have already taken their locks, and these would turn away
  // later openers.
  if (!granted) unlockAllBytes(descriptor);
  flock(descriptor, LOCK_UN);
  return granted ? 0 : EBUSY;
}

}  // namespace

File& File::operator=(File&& other) noexcept {
  // Without this test, close() would close the very file that is to be moved.
  if (this == &other) return *this;
  (void)close();
  descriptor_ = std::move(other.descriptor_);
  mapping_ = std::move(other.mapping_);
  writablePath_ = std::move(other.writablePath_);
  // The source keeps its flag, but its descriptor is empty now, so its close() returns before
  // looking at it.
  claimsShare_ = other.claimsShare_;
  return *this;
}

// The old file is closed first, so after a failed open this object holds no file at all.
int File::open(const std::string& path, OpenMode mode, std::optional<ShareMode> share) {
  (void)close();
  return noted(path, openDescriptor(path, mode, share));
}

int File::openDescriptor(const std::string& path, OpenMode mode, std::optional<ShareMode> share) {
  const int flags = openFlags(mode);
  const bool writes = mode != OpenMode::Read;
  if (flags & O_CREAT) {
    if (const int error = askSeam(FileOperation::Create, path)) return error;
  }
  // The descriptor stays local until every check has passed; each early return closes it, which
  // also ends a claim made halfway.
  Descriptor opened(::open(path.c_str(), flags, kOwnerOnlyFile));
  // A reader that holds a lease on the file is being told that it changes (see ReadMapping), and
  // an opener that does not wait for it is turned away.
  if (!opened.isOpen() && errno == EWOULDBLOCK) {
    // Without O_NONBLOCK the open waits until the lease is given up or the kernel breaks it.
    opened = Descriptor(::open(path.c_str(), flags & ~O_NONBLOCK, kOwnerOnlyFile));
  }
  if (!opened.isOpen()) return errno;
  if (share) {
    if (const int error = claimShare(opened.get(), writes, *share)) return error;
    // Another writer has replaced the file just now, and a claim on the old one keeps nobody out.
    if (writes && hasLostItsName(opened.get())) return EBUSY;
  }
  // Emptied only now, so that a clash of share modes destroys nothing. And only if need be: ext4
  // writes a truncated file out when it is closed, even a work file that is about to be removed.
  const bool empties = mode == OpenMode::Truncate && lseek(opened.get(), 0, SEEK_END) != 0;
  if (empties && ftruncate(opened.get(), 0) != 0) return errno;

  descriptor_ = std::move(opened);
  writablePath_ = writes ? path : std::string();
  claimsShare_ = share.has_value();
  return 0;
}

void File::mapForReading() {
  if (isOpen() && writablePath_.empty() && !mapping_) mapping_ = ReadMapping::of(descriptor_.get());
}

ReadResult File::readAt(std::uint64_t offset, ByteSpan into) const {
  // When the mapping cannot serve the whole range, the read falls through to the file itself.
  if (mapping_ && mapping_->copy(offset, into)) return {into.size(), 0};
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t count = TEMP_FAILURE_RETRY(
        pread(descriptor_.get(), into.data() + done, into.size() - done, offset + done));
    // A count of 0 is the end of the file and no error. For 300 bytes at offset 50 of a 100-byte
    // file, the first pread gives 50, the next gives 0, and the answer is {50, 0}.
    if (count <= 0) return {done, errorOf(count)};
    done += count;
  }
  return {done, 0};
}

int File::writeAt(std::uint64_t offset, ByteView bytes) {
  return noted(writablePath_, writeAll(offset, bytes));
}

int File::writeAll(std::uint64_t offset, ByteView bytes) {
  // The seam is asked once for the whole write, however many pwrite calls it takes.
  if (const int error = askSeam(FileOperation::Write, writablePath_)) return error;
  while (!bytes.empty()) {
    const ssize_t count =
        TEMP_FAILURE_RETRY(pwrite(descriptor_.get(), bytes.data(), bytes.size(), offset));
    if (count < 0) return errno;
    offset += count;
    // pwrite may take only part of the bytes; the loop goes on behind them.
    bytes = bytes.subspan(count);
  }
  return 0;
}

int File::truncate(std::uint64_t size) {
  const int injected = askSeam(FileOperation::Truncate, writablePath_);
  return noted(
      writablePath_,
      injected ? injected : errorOf(TEMP_FAILURE_RETRY(ftruncate(descriptor_.get(), size))));
}

std::optional<std::uint64_t> File::size() const {
  struct stat status;
  if (fstat(descriptor_.get(), &status) != 0) return std::nullopt;
  return status.st_size;
}

int File::sync() {
  const int injected = askSeam(FileOperation::Sync, writablePath_);
  // fdatasync also writes the metadata needed to read the data back, such as a new size, but may
  // leave out timestamps.
  return noted(writablePath_, injected ? injected : errorOf(fdatasync(descriptor_.get())));
}

int File::close() {
  if (!isOpen()) return 0;
  const int injected = writablePath_.empty() ? 0 : askSeam(FileOperation::Close, writablePath_);
  if (claimsShare_) unlockAllBytes(descriptor_.get());
  mapping_.reset();
  // The holder is emptied before the call, so the number cannot be closed twice. EINTR is not
  // retried: Linux has freed the number by then, and another thread may already have it.
  const int error = errorOf(::close(descriptor_.release()));
  return noted(writablePath_, injected ? injected : error);
}

std::optional<FailedFileOperation> firstFileFailure() { return firstFailure; }

void forgetFileFailures() { firstFailure.reset(); }

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool isDirectory(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return status.st_size;
}

int removeFile(const std::string& path) {
  // The seam hears only of files that are there; for a missing one, unlink answers ENOENT.
  if (ornFileSeam && exists(path)) {
    if (const int error = askSeam(FileOperation::Remove, path)) return error;
  }
  return errorOf(unlink(path.c_str()));
}

int removeDirectory(const std::string& path) {
  if (const int error = askSeam(FileOperation::RemoveDirectory, path)) return error;
  return errorOf(rmdir(path.c_str()));
}

int makeDirectories(const std::string& path) {
  if (path.empty()) return ENOENT;
  if (isDirectory(path)) return 0;
  const std::string parent = parentOf(path);
  // With only /a present, "/a/b/c" first makes /a/b and syncs /a/, then makes /a/b/c and syncs
  // /a/b/. Each new name is on disk before anything is put below it.
  if (!exists(parent)) {
    if (const int error = makeDirectories(parent)) return error;
  }
  if (const int error = askSeam(FileOperation::MakeDirectory, path)) return noted(path, error);
  const int error = errorOf(mkdir(path.c_str(), kOwnerOnlyDirectory));
  // Another process may have made the directory since the check above. That counts as success, and
  // the parent is still synced.
  if (error != 0 && !isDirectory(path)) return noted(path, error);
  return syncDirectory(parent);
}

int closeDirectoryToOthers(const std::string& path) {
  // Owner and rights are handled through one descriptor, so the directory that was checked is the
  // one that changes, even if the path is renamed meanwhile.
  const Descriptor directory(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat status = {};
  if (!directory.isOpen() || fstat(directory.get(), &status) != 0) return errno;
  if (status.st_uid != geteuid()) return EPERM;
  return errorOf(fchmod(directory.get(), kOwnerOnlyDirectory));
}

std::string ownerOf(const std::string& path) {
  struct stat status = {};
  // For a symbolic link this gives the owner of the link, not of its target.
  if (lstat(path.c_str(), &status) != 0) return "";
  const std::string number = "uid " + std::to_string(status.st_uid);
  std::vector<char> buffer(4096);
  struct passwd entry = {};
  struct passwd* found = nullptr;
  // `found` stays null when the user is unknown or the entry does not fit the buffer, and then the
  // number alone is the answer.
  getpwuid_r(status.st_uid, &entry, buffer.data(), buffer.size(), &found);
  return found ? "user " + std::string(found->pw_name) + " (" + number + ")" : number;
}

int syncDirectory(const std::string& path) {
  if (const int error = askSeam(FileOperation::SyncDirectory, path)) return noted(path, error);
  const Descriptor directory(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return noted(path, directory.isOpen() ? errorOf(fsync(directory.get())) : errno);
}

int syncParentDirectory(const std::string& path) { return syncDirectory(parentOf(path)); }

int listDirectory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(path.c_str()), closedir);
  if (!directory) return errno;
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // is cleared before every call.
  for (errno = 0; const dirent* entry = readdir(directory.get()); errno = 0) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // Saved at once, since sorting and closedir may change errno. Names read before an error stay in
  // the list.
  const int error = errno;
  std::sort(names.begin(), names.end());
  return error;
}

int renameFile(const std::string& from, const std::string& to) {
  if (const int error = askSeam(FileOperation::Rename, from, to.c_str())) return noted(to, error);
  if (std::rename(from.c_str(), to.c_str()) != 0) return noted(to, errno);
  return syncParentDirectory(to);
}

int readWholeFile(const std::string& path, std::string& content) {
  File file;
  if (const int error = file.open(path, OpenMode::Read)) return error;
  // Opening a directory for reading succeeds, so it has to be told apart here, before its size is
  // used.
  if (isDirectory(path)) return EISDIR;
  content.resize(file.size().value_or(0));
  const ReadResult result = file.readAt(0, asWritableBytes(content));
  // The file may have shrunk since its size was taken; this drops the unread tail.
  content.resize(result.count);
  return result.error;
}

int replaceFile(const std::string& path, ByteView content) {
  const std::string beside = path + ".new";
  File file;
  int error = file.open(beside, OpenMode::Truncate);
  if (error == 0) error = file.writeAt(0, content);
  // The content must be on disk before the rename, or a crash could leave `path` leading to an
  // incomplete file.
  if (error == 0) error = file.sync();
  if (error == 0) error = file.close();
  if (error == 0) error = renameFile(beside, path);
  // If only the directory sync failed, the ".new" name is already gone and this removal finds
  // nothing.
  if (error != 0) removeFile(beside);
  return error;
}

std::string errorText(int error) { return std::generic_category().message(error); }

}  // namespace orn::os
