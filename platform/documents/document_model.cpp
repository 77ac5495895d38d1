// The document model of an index: the names of the sections that its documents may mark.
#include "platform/documents/document_model.h"

#include <algorithm>

#include "platform/os/ini_file.h"

namespace orn {
namespace {

constexpr char kSectionsKey[] = "sections";
constexpr std::string_view kSeparators = ", \t";

std::vector<std::string> splitNames(std::string_view list) {
  std::vector<std::string> names;
  std::size_t start = list.find_first_not_of(kSeparators);
  while (start != std::string_view::npos) {
    const std::size_t end = list.find_first_of(kSeparators, start);
    names.emplace_back(list.substr(start, end - start));
    start = list.find_first_not_of(kSeparators, end);
  }
  return names;
}

// Empty when there is no usable model of that name.
std::vector<std::string> readSections(const OsClFilename& fileName, std::string_view model) {
  CoClIniFile file(fileName);
  if (model.empty() || !file.load()) return {};
  const CoClIniFile::Section* entry = file.getSection(model);
  std::string list;
  if (entry == nullptr || !entry->getOption(kSectionsKey, list)) return {};

  std::vector<std::string> sections = splitNames(list);
  if (sections.size() > KOVDocumentModel::kMaxSections) sections.clear();
  return sections;
}

}  // namespace

KOVDocumentModel::KOVDocumentModel(const KOVLocation& dataDirectory, std::string_view name)
    : file_(dataDirectory.view(), kModelFileName), name_(name) {}

bool KOVDocumentModel::setDocumentModel(const char* name) {
  std::vector<std::string> sections = readSections(file_, name);
  if (sections.empty()) return false;
  name_ = name;
  sections_ = std::move(sections);
  return true;
}

const std::vector<std::string>& KOVDocumentModel::sections() const {
  if (!sections_) sections_ = readSections(file_, name_);
  return *sections_;
}

std::optional<unsigned> KOVDocumentModel::sectionNumber(std::string_view section) const {
  const std::vector<std::string>& names = sections();
  const auto found = std::find(names.begin(), names.end(), section);
  if (found == names.end()) return std::nullopt;
  return static_cast<unsigned>(found - names.begin());
}

unsigned KOVDocumentModel::getNumSections() const {
  return std::max(1U, static_cast<unsigned>(sections().size()));
}

}  // namespace orn
