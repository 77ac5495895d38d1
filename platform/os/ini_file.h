// Settings files.
//
//   ; a comment, as is a line that starts with #
//   [Section]
//   Key = value
//
// Names of sections and keys match in any letter case. Blanks around names and values are dropped.
// Of two options with one key, the later counts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file_name.h"

namespace orn {

class CoClIniFile {
 public:
  struct Option {
    std::string key;
    std::string value;  // empty for a line without '='
  };

  struct Section {
    // Each answers false, and leaves `value` alone, when the key is missing or its value is not a
    // decimal number of that type.
    bool getOption(std::string_view key, std::string& value) const;
    bool getOption(std::string_view key, std::int32_t& value) const;
    bool getOption(std::string_view key, std::uint32_t& value) const;

    std::string name;
    std::vector<Option> options;
  };

  explicit CoClIniFile(OsClFilename file) : file_(std::move(file)) {}

  bool load();  // false when the file cannot be read
  const Section* getSection(std::string_view name) const;
  const std::vector<Section>& sections() const { return sections_; }

 private:
  Section& sectionNamed(std::string_view name);

  OsClFilename file_;
  std::vector<Section> sections_;
};

}  // namespace orn
