// Reading settings files.
#include "platform/os/ini_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/os/file.h"

namespace orn {
namespace {

// Parses a settings file into sections of key and value strings, and turns a value into a number
// only when it is asked for. Parsing cuts views off the front of the loaded text, and just the
// strings stored in a section are copies.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  // For blank text both searches give npos: the first is clamped to the size, the second wraps to
  // 0, and the result is empty.
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

// The text before the separator; `text` becomes what is behind it.
std::string_view takeUntil(std::string_view& text, char separator) {
  const std::string_view front = text.substr(0, text.find(separator));
  // "Port = 80" cut at '=' yields "Port" and leaves " 80". Without a separator the front is
  // everything and nothing is left.
  text.remove_prefix(std::min(front.size() + 1, text.size()));
  return trimmed(front);
}

bool sameName(std::string_view a, std::string_view b) {
  // std::tolower is undefined for negative values, hence the unsigned parameters.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

template <typename Number>
bool getNumber(const CoClIniFile::Section& section, std::string_view key, Number& value) {
  std::string text;
  if (!section.getOption(key, text)) return false;
  Number number{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be the number: "12x", an empty value and one out of range are refused
  // before `value` is touched.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  value = number;
  return true;
}

}  // namespace

bool CoClIniFile::Section::getOption(std::string_view key, std::string& value) const {
  // Searching from the back makes the later of two equal keys win.
  const auto found = std::find_if(options.rbegin(), options.rend(),
                                  [&](const Option& option) { return sameName(option.key, key); });
  if (found == options.rend()) return false;
  value = found->value;
  return true;
}

bool CoClIniFile::Section::getOption(std::string_view key, std::int32_t& value) const {
  return getNumber(*this, key, value);
}

bool CoClIniFile::Section::getOption(std::string_view key, std::uint32_t& value) const {
  return getNumber(*this, key, value);
}

bool CoClIniFile::load() {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Cleared before reading, so a failed load leaves no sections.
  sections_.clear();
  std::string content;
  if (os::readWholeFile(file_.text(), content) != 0) return false;

  std::string_view rest = content;
  if (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());
  // Null until the first header; options above it are dropped.
  Section* section = nullptr;
  while (!rest.empty()) {
    std::string_view line = takeUntil(rest, '\n');
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      line.remove_prefix(1);
      // Adding a section may move the others in memory, so the pointer is set anew at each header.
      // A repeated name continues its earlier section.
      section = &sectionNamed(takeUntil(line, ']'));
    } else if (section) {
      const std::string_view key = takeUntil(line, '=');
      section->options.push_back({std::string(key), std::string(trimmed(line))});
    }
  }
  return true;
}

CoClIniFile::Section& CoClIniFile::sectionNamed(std::string_view name) {
  // The index turns the const pointer into a reference that can be changed.
  if (const Section* known = getSection(name)) return sections_[known - sections_.data()];
  return sections_.emplace_back(Section{std::string(name), {}});
}

const CoClIniFile::Section* CoClIniFile::getSection(std::string_view name) const {
  const auto found = std::find_if(sections_.begin(), sections_.end(), [&](const Section& section) {
    return sameName(section.name, name);
  });
  return found == sections_.end() ? nullptr : &*found;
}

}  // namespace orn
