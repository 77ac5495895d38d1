// Finds the section marks, <name> and </name>, in a text that arrives in parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/documents/text_piece.h"

namespace orn {

// A mark comes out as one blank. Anything else in angle brackets is ordinary text. A section that
// is never closed lasts to the end, and a closing mark of a section that isn't open does nothing.
class SectionScanner {
 public:
  // `names` must outlive the scanner.
  explicit SectionScanner(std::span<const std::string> names);

  // Adds text, once next() has returned false. `isLast` says that none will follow.
  void feed(std::string_view text, bool isLast);

  // False when more text is needed. A piece is valid until the next feed().
  bool next(TextPiece& piece);

 private:
  struct Mark {
    std::size_t section;
    bool closes;
    std::size_t length;
  };

  std::optional<Mark> markAt(std::string_view text) const;
  void apply(const Mark& mark);

  std::span<const std::string> names_;
  std::size_t longestMark_ = 0;
  std::vector<std::uint64_t> depths_;  // how often each section is open
  SectionSet open_ = 0;
  std::string text_;
  std::size_t position_ = 0;
  bool isLast_ = false;
};

}  // namespace orn
