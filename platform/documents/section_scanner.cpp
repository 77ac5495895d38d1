// Finds the section marks, <name> and </name>, in a text that arrives in parts.
#include "platform/documents/section_scanner.h"

#include <algorithm>

namespace orn {

// Cuts buffered text into pieces, each tagged with the sections open at that point. The caller
// alternates feed() and next(): next() hands out marks as blanks and the text between them until
// it runs dry, and feed() then drops what was consumed. markAt() recognises a mark, and apply()
// updates the nesting depths and the open set that later pieces carry.
SectionScanner::SectionScanner(std::span<const std::string> names)
    : names_(names), depths_(names.size()) {
  for (const std::string& name : names) {
    longestMark_ = std::max(longestMark_, name.size() + std::string_view("</>").size());
  }
}

void SectionScanner::feed(std::string_view text, bool isLast) {
  text_.erase(0, position_);
  text_.append(text);
  position_ = 0;
  isLast_ = isLast;
}

bool SectionScanner::next(TextPiece& piece) {
  const std::string_view rest = std::string_view(text_).substr(position_);
  if (rest.empty()) return false;

  if (rest.front() == '<') {
    // The rest of a mark may come with the next feed. If the longest mark is "</title>", 8 bytes,
    // "<tit" waits here, but is text at the end.
    const bool markMayBeCut = rest.size() < longestMark_ && !isLast_;
    if (markMayBeCut) return false;
    if (const std::optional<Mark> mark = markAt(rest)) {
      apply(*mark);
      position_ += mark->length;
      piece = {" ", open_};
      return true;
    }
  }
  // Searching from 1 steps over a '<' that begins no mark, so the piece is never empty.
  piece = {rest.substr(0, rest.find('<', 1)), open_};
  position_ += piece.text.size();
  return true;
}

std::optional<SectionScanner::Mark> SectionScanner::markAt(std::string_view text) const {
  const std::size_t end = text.substr(0, longestMark_).find('>');
  if (end == std::string_view::npos) return std::nullopt;

  const bool closes = text.starts_with("</");
  const std::size_t start = closes ? 2 : 1;
  const auto name = std::find(names_.begin(), names_.end(), text.substr(start, end - start));
  if (name == names_.end()) return std::nullopt;
  return Mark{static_cast<std::size_t>(name - names_.begin()), closes, end + 1};
}

void SectionScanner::apply(const Mark& mark) {
  std::uint64_t& depth = depths_[mark.section];
  if (!mark.closes) {
    ++depth;
  } else if (depth > 0) {
    --depth;
  }
  const SectionSet section = SectionSet{1} << mark.section;
  // The bit goes only when the outermost of several nested openings is closed.
  open_ = depth > 0 ? open_ | section : open_ & ~section;
}

}  // namespace orn
