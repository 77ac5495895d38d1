// The scanner with which request handlers read their parameter text.
#pragma once

#include <cstdint>
#include <string_view>

namespace orn {

enum class ArgumentClass : char {
  None = ' ',       // nothing is left
  Quoted = 'Q',     // a quote, a length byte, that many bytes, and perhaps a closing quote
  Delimiter = 'D',  // one delimiter
  Number = 'N',     // digits whose value fits 32 signed bits
  Range = 'R',      // two such numbers around "-"; one that is left out is 0
  Name = 'M',       // up to 8 letters, digits and "-_@#$" that begin a word, then any digits
  String = 'S',     // anything else
};

// Positions count from 1.
struct Argument {
  explicit operator bool() const { return kind != ArgumentClass::None; }

  ArgumentClass kind = ArgumentClass::None;
  std::string_view text;      // without the quotes
  std::int16_t position = 0;  // of its first character
  std::int16_t end = 0;       // of its last character
  std::int16_t next = 0;      // where to go on, or 0
  std::int32_t first = 0;     // a number, or the start of a range
  std::int32_t second = 0;    // the end of a range
};

// The argument at or behind `position`; none for position 0. Without `delimiters` they are
// ( + | ) ^ , ' and the zero byte. The text has at most 32766 bytes.
Argument kovsrnxt(std::string_view text, std::int16_t position, std::string_view delimiters = {});

// Gives the arguments of a text one after the other.
class ArgumentScanner {
 public:
  explicit ArgumentScanner(std::string_view text) : text_(text) {}

  Argument next() {
    const Argument argument = kovsrnxt(text_, position_);
    position_ = argument.next;
    return argument;
  }

 private:
  std::string_view text_;
  std::int16_t position_ = 1;
};

}  // namespace orn
