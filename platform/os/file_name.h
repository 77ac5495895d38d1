// File names: their parts, temporary ones, and those of the installation.
#pragma once

#include <string>
#include <string_view>

namespace orn {

class OsClFilename {
 public:
  OsClFilename() = default;
  explicit OsClFilename(std::string_view text) : text_(text) {}
  OsClFilename(std::string_view directory, std::string_view name);

  const std::string& text() const { return text_; }
  std::string_view path() const;       // up to and including the last '/'
  std::string_view fileName() const;   // name, dot and extension
  std::string_view name() const;       // without the extension
  std::string_view extension() const;  // without its dot

  void setPath(std::string_view directory);
  void setName(std::string_view name);
  void setExtension(std::string_view extension);  // an empty one also drops the dot

  bool isExistent() const;
  bool operator==(const OsClFilename&) const = default;

 private:
  std::string text_;
};

// A name in `directory` that begins with `prefix` and that no other live thread is given.
class OsClTmpFilename : public OsClFilename {
 public:
  OsClTmpFilename(std::string_view directory, std::string_view prefix);
};

namespace os {

// Without repeated separators, "." and ".."; looks at the text only.
std::string normalizedPath(std::string_view path);
// Absolute, normalised, and with the symbolic links of its existing part resolved.
std::string resolvedPath(std::string_view path);

// The directory that holds this installation's bin/ and lib/, ending with '/'.
std::string installationDirectory();
// The file of the program "x.exe" or "x": bin/x of the installation.
std::string programPath(std::string_view program);

}  // namespace os
}  // namespace orn
