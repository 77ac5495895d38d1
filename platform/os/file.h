// Files and directories. Every file operation of the system goes through here.
//
// A function that returns `int` answers 0, or the errno value of its failure. Whatever is created
// is closed to other users, and no descriptor reaches a started program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/os/bytes.h"
#include "platform/os/descriptor.h"
#include "platform/os/read_mapping.h"

namespace orn::os {

enum class OpenMode {
  Read,          // an existing file
  ReadWrite,     // an existing file
  OpenOrCreate,  // reading and writing; keeps what is there
  Truncate,      // reading and writing; creates the file or empties it
  CreateNew,     // reading and writing; EEXIST when the file is there
};

// What other openers that also name a share mode may not do while the file is open.
enum class ShareMode { DenyReadWrite = 0x10, DenyWrite = 0x20, DenyRead = 0x30, DenyNone = 0x40 };

struct ReadResult {
  std::size_t count = 0;  // fewer than asked for only at the end of the file or after an error
  int error = 0;
};

// An open regular file, unbuffered and without a position of its own.
class File {
 public:
  File() = default;
  File(File&&) noexcept = default;
  File& operator=(File&& other) noexcept;
  ~File() { (void)close(); }

  // With a share mode, a clash with another such opener (in any process) is EBUSY.
  [[nodiscard]] int open(const std::string& path, OpenMode mode,
                         std::optional<ShareMode> share = std::nullopt);
  bool isOpen() const { return descriptor_.isOpen(); }

  // For a file that is open for reading and is read again and again: the reads of bytes that it
  // holds now come from a mapping of it, which saves a system call each. They answer as reads of
  // the file do, also when it has been cut or replaced since (see ReadMapping).
  void mapForReading();

  [[nodiscard]] ReadResult readAt(std::uint64_t offset, ByteSpan into) const;
  [[nodiscard]] int writeAt(std::uint64_t offset, ByteView bytes);  // all of them, or an error
  [[nodiscard]] int truncate(std::uint64_t size);
  std::optional<std::uint64_t> size() const;

  // Puts the content on disk. The name of a new file also needs `syncDirectory`.
  [[nodiscard]] int sync();
  // The file is closed whatever the answer. Closing a closed file answers 0.
  [[nodiscard]] int close();

 private:
  int openDescriptor(const std::string& path, OpenMode mode, std::optional<ShareMode> share);
  int writeAll(std::uint64_t offset, ByteView bytes);

  Descriptor descriptor_;
  std::unique_ptr<ReadMapping> mapping_;
  std::string writablePath_;  // empty when open for reading only
  bool claimsShare_ = false;
};

// The first open, write, sync, close or rename of this thread that failed since
// `forgetFileFailures`: what a caller can name when the code that met the failure kept only
// a reason of its own. A missing file, a name already taken and a clash of share modes are
// answers rather than failures, and are not kept.
struct FailedFileOperation {
  std::string path;
  int error;
};
std::optional<FailedFileOperation> firstFileFailure();
void forgetFileFailures();

bool exists(const std::string& path);
bool isDirectory(const std::string& path);

// What a path leads to, whatever its spelling: one file seen through two mounts of its tree, or
// through a symbolic link, has one identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> identityOf(const std::string& path);
std::optional<std::uint64_t> fileSize(const std::string& path);

int removeFile(const std::string& path);
int removeDirectory(const std::string& path);  // an empty one
// Makes the directory and its missing parents, durably. One that exists is fine.
[[nodiscard]] int makeDirectories(const std::string& path);
// Takes away every right of other users on a directory of this user's: EPERM for one that another
// user owns, which is left as it is.
[[nodiscard]] int closeDirectoryToOthers(const std::string& path);
// Who owns the file: "user NAME (uid N)", or "uid N" when the number has no name. Empty when it
// cannot be found out.
std::string ownerOf(const std::string& path);
[[nodiscard]] int syncDirectory(const std::string& path);
[[nodiscard]] int syncParentDirectory(const std::string& path);
// The names in the directory, sorted, without "." and "..".
[[nodiscard]] int listDirectory(const std::string& path, std::vector<std::string>& names);

// Puts `from`, which the caller has synced, in the place of `to` in one step, and syncs the
// directory. When only that last sync fails, the answer is an error although `to` is the new file.
[[nodiscard]] int renameFile(const std::string& from, const std::string& to);

[[nodiscard]] int readWholeFile(const std::string& path, std::string& content);
// Writes `path` + ".new", syncs it and renames it to `path`.
[[nodiscard]] int replaceFile(const std::string& path, ByteView content);

// The system's sentence for an errno value.
std::string errorText(int error);

}  // namespace orn::os
