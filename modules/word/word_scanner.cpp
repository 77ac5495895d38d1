// The word scanner. ASCII, which most text is made of, is classified by a table.
#include "modules/word/word_scanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "modules/common/text/unicode.h"
#include "platform/os/bytes.h"

namespace orn {
namespace {

enum class Kind : std::uint8_t { Other, Word, Blank, LineFeed, Stop, NotAscii };

constexpr std::array<Kind, 256> kByteKinds = [] {
  std::array<Kind, 256> kinds{};
  const auto set = [&](std::size_t first, std::size_t last, Kind kind) {
    for (std::size_t byte = first; byte <= last; ++byte) kinds[byte] = kind;
  };
  set('0', '9', Kind::Word);
  set('A', 'Z', Kind::Word);
  set('a', 'z', Kind::Word);
  set('\t', '\r', Kind::Blank);
  set(0x80, 0xFF, Kind::NotAscii);
  kinds[' '] = Kind::Blank;
  kinds['\n'] = Kind::LineFeed;
  kinds['.'] = kinds['!'] = kinds['?'] = Kind::Stop;
  return kinds;
}();

Kind kindOf(char byte) { return kByteKinds[static_cast<unsigned char>(byte)]; }

struct Classified {
  Kind kind;
  std::size_t size;
};

Classified classifyNonAscii(std::string_view text) {
  const auto [code, size] = firstCharacter(text);
  if (isWordCharacter(code)) return {Kind::Word, size};
  return {isWhiteSpace(code) ? Kind::Blank : Kind::Other, size};
}

inline Classified classifyFirst(std::string_view text) {
  const Kind kind = kindOf(text.front());
  return kind == Kind::NotAscii ? classifyNonAscii(text) : Classified{kind, 1};
}

// How many of the first eight bytes are ASCII letters or digits before anything else comes. They
// are tested all at once, because a loop's end would be mispredicted for nearly every word.
std::size_t asciiWordBytes(std::string_view text) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101;
  constexpr std::uint64_t kTopBits = 0x80 * kEachByte;
  const auto within = [](std::uint64_t bytes, int first, int last) {
    return (bytes + (0x80 - first) * kEachByte) & ~(bytes + (0x7F - last) * kEachByte);
  };
  const auto bytes = loadLE<std::uint64_t>(asBytes(text), 0);
  const std::uint64_t ascii = bytes & ~kTopBits;
  const std::uint64_t lowered = ascii | ('a' - 'A') * kEachByte;
  const std::uint64_t inWord = (within(lowered, 'a', 'z') | within(ascii, '0', '9')) & ~bytes;
  return std::countr_zero(~inWord & kTopBits) / 8;
}

// The whole characters among the first `size` bytes.
inline std::string_view cut(std::string_view text, std::size_t size) {
  if (text.size() <= size) return text;
  while (size > 0 && continuesCharacter(text[size])) --size;
  return text.substr(0, size);
}

}  // namespace

bool WordScanner::next(ScannedWord& word) {
  if (!isHolding_) skipToWord();
  if (rest_.empty()) return false;
  const std::string_view text = takeWordCharacters();
  if (isHolding_ || rest_.empty()) {
    hold(text);
    return !rest_.empty() && finishWord(word);
  }
  word = deliver(text);
  return true;
}

bool WordScanner::finishWord(ScannedWord& word) {
  if (!std::exchange(isHolding_, false)) return false;
  word = deliver(held_);
  return true;
}

inline void WordScanner::skipToWord() {
  std::string_view rest = rest_;
  while (!rest.empty()) {
    const auto [kind, size] = classifyFirst(rest);
    if (kind == Kind::Word) break;
    const bool isSpace = kind == Kind::Blank || kind == Kind::LineFeed;
    if (isSpace && afterStop_) break_ = std::max(break_, Break::Sentence);
    if (kind == Kind::LineFeed && lineIsBlank_) break_ = Break::Paragraph;
    afterStop_ = kind == Kind::Stop;
    lineIsBlank_ = kind == Kind::LineFeed || (isSpace && lineIsBlank_);
    rest.remove_prefix(size);
  }
  rest_ = rest;
}

inline std::string_view WordScanner::takeWordCharacters() {
  constexpr std::size_t kAtOnce = sizeof(std::uint64_t);
  std::string_view rest = rest_;
  for (std::size_t taken = kAtOnce; taken == kAtOnce && rest.size() >= kAtOnce;) {
    taken = asciiWordBytes(rest);
    rest.remove_prefix(taken);
  }
  while (!rest.empty()) {
    const auto [kind, size] = classifyFirst(rest);
    if (kind != Kind::Word) break;
    rest.remove_prefix(size);
  }
  const std::string_view taken(rest_.data(), rest_.size() - rest.size());
  rest_ = rest;
  return taken;
}

void WordScanner::hold(std::string_view part) {
  if (!std::exchange(isHolding_, true)) held_.clear();
  if (held_.size() <= kLongestWord) held_ += part;
}

inline ScannedWord WordScanner::deliver(std::string_view text) {
  afterStop_ = false;
  lineIsBlank_ = false;
  return {cut(text, kLongestWord), std::exchange(break_, Break::None)};
}

std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  WordScanner scanner;
  ScannedWord word;
  scanner.feed(text);
  while (scanner.next(word) || scanner.finishWord(word)) words.emplace_back(word.text);
  return words;
}

}  // namespace orn
