// File names: their parts, temporary ones, and those of the installation.
#include "platform/os/file_name.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>

#include "platform/os/file.h"
#include "platform/os/process.h"

namespace orn {

namespace fs = std::filesystem;

// Splits, changes and composes file names as text, and finds the installation from the place of
// the running binary. The parts of a name are views computed from one string at each call, so they
// lapse when that string changes.
OsClFilename::OsClFilename(std::string_view directory, std::string_view name) : text_(directory) {
  if (!text_.empty() && text_.back() != '/') text_ += '/';
  text_ += name;
}

std::string_view OsClFilename::path() const {
  // Without a slash, rfind gives npos, and adding 1 wraps to 0: the path is empty.
  return std::string_view(text_).substr(0, text_.rfind('/') + 1);
}

std::string_view OsClFilename::fileName() const {
  return std::string_view(text_).substr(path().size());
}

std::string_view OsClFilename::name() const {
  const std::size_t dot = fileName().rfind('.');
  // A dot in front does not start an extension: ".profile" is all name, while "a.tar.gz" has the
  // name "a.tar".
  return dot == 0 ? fileName() : fileName().substr(0, dot);
}

std::string_view OsClFilename::extension() const {
  // Without an extension, the start is clamped to the end of the text, where substr gives an empty
  // view instead of throwing.
  return fileName().substr(std::min(name().size() + 1, fileName().size()));
}

void OsClFilename::setPath(std::string_view directory) {
  *this = OsClFilename(directory, fileName());
}

void OsClFilename::setName(std::string_view newName) {
  text_.replace(path().size(), name().size(), newName);
}

void OsClFilename::setExtension(std::string_view newExtension) {
  const std::string ending = newExtension.empty() ? "" : "." + std::string(newExtension);
  text_.replace(path().size() + name().size(), text_.npos, ending);
}

bool OsClFilename::isExistent() const { return os::exists(text_); }

OsClTmpFilename::OsClTmpFilename(std::string_view directory, std::string_view prefix) {
  thread_local unsigned serial = 0;
  const std::string stem = std::string(prefix) + std::to_string(osCurrentThreadId()) + "-";
  // Only the name is chosen here; no file is created to hold it.
  do {
    OsClFilename::operator=(OsClFilename(directory, stem + std::to_string(serial++)));
  } while (isExistent());
}

namespace os {
namespace {

// The file that this code was loaded from: the library, or the program that it is linked into.
fs::path ownBinary() {
  Dl_info info;
  link_map* map = nullptr;
  const bool found = dladdr1(reinterpret_cast<void*>(&ownBinary), &info,
                             reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0;
  // The main program has an empty name in its link map, so /proc/self/exe stands in for it.
  return resolvedPath(found && *map->l_name ? map->l_name : "/proc/self/exe");
}

}  // namespace

std::string normalizedPath(std::string_view path) { return fs::path(path).lexically_normal(); }

std::string resolvedPath(std::string_view path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  const fs::path resolved = fs::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal() : resolved;
}

// "/opt/x/bin/tool" loses two parts and becomes "/opt/x"; appending an empty path adds the final
// slash.
std::string installationDirectory() { return ownBinary().parent_path().parent_path() / ""; }

std::string programPath(std::string_view program) {
  constexpr std::string_view kEnding = ".exe";
  if (program.ends_with(kEnding)) program.remove_suffix(kEnding.size());
  return installationDirectory().append("bin/").append(program);
}

}  // namespace os
}  // namespace orn
