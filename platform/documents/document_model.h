// The document model of an index: the names of the sections that its documents may mark.
//
// The models that an index can choose from stand in the settings file "ornmodel.ini" of its data
// directory:
//
//   [article]
//   sections = title, author, body
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file_name.h"
#include "platform/services/values.h"

namespace orn {

inline constexpr char kModelFileName[] = "ornmodel.ini";

// Sections are numbered from 0 in the order of the list. Their names match exactly. The file is
// read when the sections are first asked for, so a search that names none doesn't pay for it.
class KOVDocumentModel {
 public:
  static constexpr std::size_t kMaxSections = 64;

  // `name` is UTF-8, and empty for an index whose rules name no model yet.
  KOVDocumentModel(const KOVLocation& dataDirectory, std::string_view name);

  // False, and nothing changes, unless the file lists 1 to kMaxSections sections under that name.
  bool setDocumentModel(const char* name);

  const std::string& name() const { return name_; }
  const OsClFilename& get_fileName() const { return file_; }

  // Empty when the file does not hold the model.
  const std::vector<std::string>& sections() const;
  std::optional<unsigned> sectionNumber(std::string_view section) const;
  // At least 1: a document without marks is one section.
  unsigned getNumSections() const;

 private:
  OsClFilename file_;
  std::string name_;
  mutable std::optional<std::vector<std::string>> sections_;
};

}  // namespace orn
