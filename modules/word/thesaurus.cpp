// Reading a thesaurus file, and following its lines breadth first.
#include "modules/word/thesaurus.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "modules/word/word_scanner.h"
#include "platform/os/file.h"

namespace orn {
namespace {

// Takes the text up to the next separator, and that separator, from the front of `text`.
std::string_view takeField(std::string_view& text, char separator) {
  const std::string_view field = text.substr(0, text.find(separator));
  text.remove_prefix(std::min(field.size() + 1, text.size()));
  return field;
}

// Of a text that is not all blank.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  text.remove_prefix(text.find_first_not_of(kBlanks));
  return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

// The name comes from a client, who must not reach outside the directory with it.
bool isBareName(std::string_view name) {
  constexpr std::string_view kForbidden("/\\\0", 3);
  return !name.empty() && name.front() != '.' && name.find_first_of(kForbidden) == name.npos;
}

}  // namespace

Thesaurus::Thesaurus(const KOVLocation& directory, std::string_view name, IndexedForm form)
    : form_(form) {
  if (!isBareName(name)) raise(Error::BadRequest, "THESAURUS");
  std::string content;
  if (os::readWholeFile(directory + name, content) != 0) raise(Error::FileOpen, name);
  content = toUtf8(content, kUtf8Ccsid);
  for (std::string_view rest = content; !rest.empty();) addLine(takeField(rest, '\n'));
}

void Thesaurus::addLine(std::string_view line) {
  std::vector<Entry>& entries = lines_.emplace_back();
  while (!line.empty()) {
    const std::string_view text = takeField(line, ',');
    std::u16string key = keyOf(text);
    if (key.empty()) continue;
    linesWith_[key].push_back(lines_.size() - 1);
    entries.push_back({std::string(trimmed(text)), std::move(key)});
  }
}

std::u16string Thesaurus::keyOf(std::string_view text) const {
  std::u16string key;
  for (const std::string& word : wordsOf(text)) key += inForm(word, form_) + u' ';
  return key;
}

std::vector<std::string> Thesaurus::expand(std::string_view text, std::uint16_t depth) const {
  std::vector<std::string> synonyms;
  std::vector<std::u16string> newest{keyOf(text)};
  std::unordered_set<std::u16string> seen{newest.front()};
  for (; depth > 0 && !newest.empty(); --depth) {
    for (const std::u16string& key : std::exchange(newest, {})) {
      const auto found = linesWith_.find(key);
      if (found == linesWith_.end()) continue;
      for (const std::size_t line : found->second) {
        for (const Entry& entry : lines_[line]) {
          if (!seen.insert(entry.key).second) continue;
          synonyms.push_back(entry.text);
          newest.push_back(entry.key);
        }
      }
    }
  }
  return synonyms;
}

}  // namespace orn
