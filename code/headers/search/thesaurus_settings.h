// Which thesaurus expands the terms of a query, and how far.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/os/file_name.h"

namespace orn {

class KOVThesSettings {
 public:
  static constexpr std::uint16_t kDefaultDepth = 1;

  KOVThesSettings() = default;
  explicit KOVThesSettings(std::uint16_t depth) : depth_(depth) {}
  explicit KOVThesSettings(std::string_view fileName) { setFileName(fileName); }

  // Both drop the extension.
  void setFileName(const OsClFilename& fileName);
  void setFileName(std::string_view fileName);
  void setDepth(std::uint16_t depth) { depth_ = depth; }

  // Makes it as new.
  void reset() { *this = KOVThesSettings(); }

  // Empty when the query names none. It is the client's word and may hold a path or any byte: the
  // module checks it before it opens anything.
  const OsClFilename& fileName() const { return fileName_; }
  std::uint16_t depth() const { return depth_; }

 private:
  OsClFilename fileName_;
  std::uint16_t depth_ = kDefaultDepth;
};

}  // namespace orn
