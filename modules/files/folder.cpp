// The documents of the "files" library: the regular files below one folder.
#include "modules/files/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orn::files {
namespace {

constexpr char kSeparator = '\\';
constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

constexpr Outcome kNoFolder{ORN_DOCUMENT_NOT_NOW, "the library's folder is missing"};
constexpr Outcome kNoFile{ORN_DOCUMENT_GONE, "there is no such file"};
constexpr Outcome kBadId{ORN_DOCUMENT_UNREADABLE, "the id is not a path below the folder"};
constexpr Outcome kLink{ORN_DOCUMENT_UNREADABLE, "symbolic links are not followed"};
constexpr Outcome kNotRegular{ORN_DOCUMENT_UNREADABLE, "it is not a regular file"};

Outcome failure(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kNoFile;
    case ELOOP:
      return kLink;
    case ENXIO:
      return kNotRegular;
    case EACCES:
    case EPERM:
    case ENAMETOOLONG:
      return {ORN_DOCUMENT_UNREADABLE, strerrordesc_np(error)};
    default:  // a shortage, or a disk or network in trouble
      return {ORN_DOCUMENT_NOT_NOW, strerrordesc_np(error)};
  }
}

// Takes the first name, and the separator behind it, off a path.
std::string_view takeName(std::string_view& path) {
  const std::size_t end = path.find(kSeparator);
  const std::string_view name = path.substr(0, end);
  path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
  return name;
}

bool isPathBelowFolder(std::string_view id) {
  if (id.empty() || id.back() == kSeparator) return false;
  if (id.find('/') != std::string_view::npos || id.find('\0') != std::string_view::npos) {
    return false;
  }
  while (!id.empty()) {
    const std::string_view name = takeName(id);
    if (name.empty() || name == "." || name == "..") return false;
  }
  return true;
}

bool isLink(const Descriptor& directory, const std::string& name) {
  struct stat status {};
  return ::fstatat(directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(status.st_mode);
}

Descriptor openForReading(const Descriptor& directory, const std::string& name) {
  // Without O_NONBLOCK, opening a named pipe would wait for a writer.
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // Recording the access costs about as much as reading a small file. Only the owner may waive it.
  const int quietly = ::openat(directory.get(), name.c_str(), kFlags | O_NOATIME);
  if (quietly >= 0 || errno != EPERM) return Descriptor(quietly);
  return Descriptor(::openat(directory.get(), name.c_str(), kFlags));
}

}  // namespace

Outcome Document::open(const Descriptor& directory, const std::string& name) {
  Descriptor file = openForReading(directory, name);
  struct stat status {};
  if (!file.isOpen() || ::fstat(file.get(), &status) != 0) return failure(errno);
  if (!S_ISREG(status.st_mode)) return kNotRegular;

  file_ = std::move(file);
  size_ = static_cast<std::uint64_t>(status.st_size);
  return {};
}

Outcome Document::read(std::span<char> buffer, std::size_t& length) {
  length = 0;
  if (atEnd_) return {};

  ssize_t count = 0;
  do {
    count = ::read(file_.get(), buffer.data(), buffer.size());
  } while (count < 0 && errno == EINTR);
  if (count < 0) return failure(errno);

  length = static_cast<std::size_t>(count);
  position_ += length;
  // A short read that reaches the file's size saves the call that would only confirm the end.
  atEnd_ = position_ == size_ && length < buffer.size();
  return {};
}

Outcome Folder::open(std::string_view id, Document& document) {
  if (!isPathBelowFolder(id)) return kBadId;
  const std::size_t nameStart = id.rfind(kSeparator) + 1;  // 0 without a separator
  const std::string_view group = id.substr(0, nameStart);
  const std::string name(id.substr(nameStart));

  // A failure in the kept directory proves nothing: it may have been replaced, or the whole folder
  // may be gone.
  if (directory_.isOpen() && group == group_ && document.open(directory_, name).ok()) return {};

  const Outcome entered = enter(group);
  return entered.ok() ? document.open(directory_, name) : entered;
}

Outcome Folder::enter(std::string_view group) {
  Descriptor directory(::open(path_.c_str(), kDirectoryFlags));
  if (!directory.isOpen()) {
    const Outcome why = failure(errno);
    return why.status == ORN_DOCUMENT_GONE ? kNoFolder : Outcome{ORN_DOCUMENT_NOT_NOW, why.message};
  }
  for (std::string_view rest = group; !rest.empty();) {
    const std::string name(takeName(rest));
    Descriptor inner(::openat(directory.get(), name.c_str(), kDirectoryFlags | O_NOFOLLOW));
    if (!inner.isOpen()) {
      const Outcome why = failure(errno);
      return isLink(directory, name) ? kLink : why;
    }
    directory = std::move(inner);
  }
  group_ = group;
  directory_ = std::move(directory);
  return {};
}

}  // namespace orn::files
