// Converting between code pages.
#include "platform/services/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "platform/os/bytes.h"
#include "platform/services/errors.h"
#include "platform/services/strings.h"

namespace orn {
namespace {

// Converts text between code pages with UTF-8 in the middle. UTF-8 input is checked and mended in
// place, while other code pages go through iconv. CodePageDecoder keeps the bytes of a character
// cut at the end of a piece and puts them in front of the next one. fromUtf8 and convert2Unicode
// decode their input first, so the code that then walks it character by character can rely on
// valid UTF-8.
constexpr char kUtf8[] = "UTF-8";
constexpr char kUtf16LittleEndian[] = "UTF-16LE";

constexpr struct {
  Ccsid ccsid;
  const char* name;
} kCodePages[] = {
    {kSystemCcsid, kUtf8},   {kUtf8Ccsid, kUtf8}, {kUtf16Ccsid, "UTF-16BE"},
    {kEbcdicCcsid, "CP037"}, {437, "CP437"},      {500, "CP500"},
    {819, "CP819"},          {850, "CP850"},      {1252, "CP1252"},
};

const char* findName(Ccsid ccsid) {
  for (const auto& page : kCodePages) {
    if (page.ccsid == ccsid) return page.name;
  }
  return nullptr;
}

const char* nameOf(Ccsid ccsid) {
  const char* name = findName(ccsid);
  if (!name) raise(Error::UnknownCodePage, ccsid);
  return name;
}

bool isUtf8(Ccsid ccsid) { return ccsid == kSystemCcsid || ccsid == kUtf8Ccsid; }

constexpr int kInvalid = 0;
constexpr int kUnfinished = -1;

// The length of the UTF-8 character that the text, which does not start with ASCII, starts with.
int characterLength(ByteView text) {
  const std::uint8_t lead = text[0];
  // Bytes 80 to BF only continue a character, C0 and C1 could only start overlong forms, and those
  // above F4 lead beyond U+10FFFF.
  if (lead < 0xC2 || lead > 0xF4) return kInvalid;
  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The second byte's range shuts out overlong forms, surrogates and what lies beyond Unicode.
  std::uint8_t lowest = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  std::uint8_t highest = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  // The narrowed range holds for the second byte only, so the step widens it again.
  for (std::size_t i = 1; i < length; ++i, lowest = 0x80, highest = 0xBF) {
    // Bytes that are present are judged first: E2 82 is unfinished, but E2 41 is invalid.
    if (i == text.size()) return kUnfinished;
    if (text[i] < lowest || text[i] > highest) return kInvalid;
  }
  return static_cast<int>(length);
}

std::size_t skipAscii(ByteView text, std::size_t at) {
  constexpr std::uint64_t kTopBits = 0x8080808080808080;
  // Tests eight bytes at once; a top bit set in one of them leaves the rest to the loop below.
  while (at + sizeof kTopBits <= text.size() && (loadLE<std::uint64_t>(text, at) & kTopBits) == 0) {
    at += sizeof kTopBits;
  }
  while (at < text.size() && text[at] < 0x80) ++at;
  return at;
}

// Blanks the invalid bytes, and returns the length without an unfinished last character.
std::size_t mendUtf8(ByteSpan text) {
  for (std::size_t at = skipAscii(text, 0); at < text.size(); at = skipAscii(text, at)) {
    const int length = characterLength(text.subspan(at));
    if (length == kUnfinished) return at;
    // Only one byte is blanked, and `length` is 0, so the next round passes the blank as ASCII and
    // judges the following byte afresh: E2 41 becomes a blank and 'A'.
    if (length == kInvalid) text[at] = ' ';
    at += length;
  }
  return text.size();
}

class Iconv {
 public:
  // iconv_open takes the target first, and reports failure as -1 rather than null.
  Iconv(const char* from, const char* to) : handle_(iconv_open(to, from)) {
    if (reinterpret_cast<std::intptr_t>(handle_) == -1) raise(Error::UnknownCodePage, from, to);
  }
  Iconv(const Iconv&) = delete;
  ~Iconv() { iconv_close(handle_); }

  // Moves text from the front of `in` to `out`. Returns 0 when all of it went, EILSEQ at a
  // character that cannot be converted, and EINVAL at an unfinished one.
  int convert(std::string_view& in, std::string& out) {
    char block[4096];
    int error = E2BIG;
    while (error == E2BIG) {
      char* source = const_cast<char*>(in.data());
      char* target = block;
      std::size_t left = in.size();
      std::size_t room = sizeof block;
      const bool done = iconv(handle_, &source, &left, &target, &room) != std::size_t(-1);
      // errno is read before the append can change it. E2BIG only means that the block is full, so
      // the loop goes on; with any other error, what was converted before it is still kept.
      error = done ? 0 : errno;
      out.append(block, target);
      in = {source, left};
    }
    return error;
  }

 private:
  iconv_t handle_;
};

// `utf8` is valid.
std::string encode(std::string_view utf8, const char* name) {
  Iconv converter(kUtf8, name);
  std::string out;
  while (converter.convert(utf8, out) != 0) {
    // characterLength answers 0 for ASCII, hence the minimum of 1. A euro sign going to CP437
    // loses its three bytes and leaves one '?'.
    utf8.remove_prefix(std::max(characterLength(asBytes(utf8)), 1));
    std::string_view substitute = "?";
    // The substitute is converted too, because '?' has another value in EBCDIC.
    converter.convert(substitute, out);
  }
  return out;
}

}  // namespace

class CodePageDecoder::Converter : public Iconv {
  using Iconv::Iconv;
};

bool isKnownCodePage(Ccsid ccsid) { return findName(ccsid) != nullptr; }

CodePageDecoder::CodePageDecoder(Ccsid ccsid) : ccsid_(ccsid) {
  // Made here even for UTF-16, where `convert` replaces it, so that an unknown CCSID fails at
  // construction.
  if (!isUtf8(ccsid)) converter_ = std::make_unique<Converter>(nameOf(ccsid), kUtf8);
}

CodePageDecoder::~CodePageDecoder() = default;

void CodePageDecoder::decode(std::string_view piece, bool isLast, std::string& utf8) {
  if (converter_) {
    convert(unfinished_.append(piece), utf8);
  } else {
    const std::size_t start = utf8.size();
    utf8.append(unfinished_).append(piece);
    // Only the part added by this call is mended; the caller's earlier text stays as it is.
    const std::size_t end = start + mendUtf8(asWritableBytes(utf8).subspan(start));
    // The cut character must be saved before the resize drops it.
    unfinished_.assign(utf8, end);
    utf8.resize(end);
  }
  if (isLast) {
    // However many bytes are left over, they become a single blank.
    if (!unfinished_.empty()) utf8 += ' ';
    unfinished_.clear();
    atStart_ = true;
  }
}

void CodePageDecoder::convert(std::string_view text, std::string& utf8) {
  const std::size_t unit = ccsid_ == kUtf16Ccsid ? 2 : 1;
  // With only one byte so far the mark can't be judged; `atStart_` stays set and the byte waits in
  // `unfinished_`.
  if (ccsid_ == kUtf16Ccsid && atStart_ && text.size() >= unit) {
    const bool littleEndian = text.starts_with("\xFF\xFE");
    if (littleEndian || text.starts_with("\xFE\xFF")) text.remove_prefix(unit);
    converter_ =
        std::make_unique<Converter>(littleEndian ? kUtf16LittleEndian : nameOf(ccsid_), kUtf8);
    atStart_ = false;
  }
  while (converter_->convert(text, utf8) == EILSEQ) {
    // UTF-16 skips two bytes, since skipping one would misalign all that follows.
    text.remove_prefix(std::min(unit, text.size()));
    utf8 += ' ';
  }
  // `text` views the tail of `unfinished_`, so this keeps just what was not converted.
  unfinished_.erase(0, unfinished_.size() - text.size());
}

std::string toUtf8(std::string_view text, Ccsid ccsid) {
  std::string utf8;
  CodePageDecoder(ccsid).decode(text, true, utf8);
  return utf8;
}

std::string fromUtf8(std::string_view utf8, Ccsid ccsid) {
  std::string valid = toUtf8(utf8, kUtf8Ccsid);
  return isUtf8(ccsid) ? valid : encode(valid, nameOf(ccsid));
}

std::u16string KOVString::convert2Unicode() const {
  const std::string utf8 = toUtf8(bytes_, ccsid_);
  std::u16string units;
  for (ByteReader in(asBytes(utf8)); !in.atEnd();) {
    char32_t character = in.byte();
    // The count of leading ones is 0 for ASCII and otherwise the character's length. For E2 82 AC
    // it is 3, the mask leaves 2, and the result is 20AC.
    const int length = std::countl_one(static_cast<std::uint8_t>(character));
    character &= 0x7F >> length;
    for (int i = 1; i < length; ++i) character = character << 6 | (in.byte() & 0x3F);
    if (character > 0xFFFF) {
      // Beyond FFFF a surrogate pair is needed: 1F600 gives D83D, then DE00.
      units += static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10));
      character = 0xDC00 + (character & 0x3FF);
    }
    units += static_cast<char16_t>(character);
  }
  return units;
}

}  // namespace orn
