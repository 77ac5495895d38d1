// Code pages, named by CCSID: 100 and 1208 (UTF-8), 1200 (UTF-16, big-endian unless it starts with
// a byte-order mark), 37, 437, 500, 819, 850 and 1252. Any other is Error::UnknownCodePage.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orn {

using Ccsid = std::uint16_t;

inline constexpr Ccsid kSystemCcsid = 100;
inline constexpr Ccsid kUtf8Ccsid = 1208;
inline constexpr Ccsid kUtf16Ccsid = 1200;
inline constexpr Ccsid kEbcdicCcsid = 37;

bool isKnownCodePage(Ccsid ccsid);

// Turns a text that arrives in pieces, cut anywhere, into valid UTF-8. A byte that is invalid in
// the code page becomes a blank.
class CodePageDecoder {
 public:
  explicit CodePageDecoder(Ccsid ccsid);
  ~CodePageDecoder();

  // Appends to `utf8`. After the last piece the decoder is ready for another text.
  void decode(std::string_view piece, bool isLast, std::string& utf8);

 private:
  class Converter;

  void convert(std::string_view text, std::string& utf8);

  Ccsid ccsid_;
  std::unique_ptr<Converter> converter_;  // none for UTF-8
  std::string unfinished_;                // the start of a character that the last piece cut
  bool atStart_ = true;
};

std::string toUtf8(std::string_view text, Ccsid ccsid);
// A character that the code page lacks becomes '?'.
std::string fromUtf8(std::string_view utf8, Ccsid ccsid);

}  // namespace orn
