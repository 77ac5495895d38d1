// The word scanner. ASCII, which most text is made of, is classified by a table.
#include "modules/word/word_scanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "modules/common/text/unicode.h"
#include "platform/os/bytes.h"

namespace orn {

// Cuts pieces of UTF-8 into words, each with the break that came before it. next() first tries a
// window of 64 bytes, which finds ASCII words with bit masks, and reads one character at a time
// where the rest is shorter, a word is held over, or the window yields none. Both ways share rest_
// and the break state: passOver() records what lies between words, and deliver() hands out the
// pending break and clears it. The words are views into the fed piece or into finished_, so the
// piece must outlive them.
enum class CharacterKind : std::uint8_t { Other, Word, Blank, LineFeed, Stop, NotAscii };

namespace {

using Kind = CharacterKind;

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
  // This must follow the range from '\t' to '\r', which includes '\n' and has made it Blank.
  kinds['\n'] = Kind::LineFeed;
  kinds['.'] = kinds['!'] = kinds['?'] = Kind::Stop;
  return kinds;
}();

// A plain char may be negative, and would then index outside the table.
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

// The next 64 bytes of a text, a bit for each. Words are found by counting zeros in these, because
// the end of a loop over characters would be mispredicted for nearly every word.
struct Window {
  static constexpr std::size_t kSize = 64;
  // A word that ends inside the window takes at least one byte and is followed by another, so 64
  // bytes yield at most 32.
  static constexpr std::size_t kMostWords = kSize / 2;

  explicit Window(std::string_view text);

  std::uint64_t inWord = 0;
  std::uint64_t mayBreak = 0;  // a stop or a line feed
  std::uint64_t notAscii = 0;
};

// Sixteen bytes at a time are gathered in one number, which has a lane for each member.
Window::Window(std::string_view text) {
  constexpr std::size_t kLane = 16;
  static constexpr auto kLaneBits = [] {
    std::array<std::uint64_t, 256> bits{};
    for (std::size_t byte = 0; byte < bits.size(); ++byte) {
      const Kind kind = kByteKinds[byte];
      if (kind == Kind::Word) bits[byte] = 1;
      if (kind == Kind::Stop || kind == Kind::LineFeed) bits[byte] = std::uint64_t{1} << kLane;
      if (kind == Kind::NotAscii) bits[byte] = std::uint64_t{1} << 2 * kLane;
    }
    return bits;
  }();
  for (std::size_t first = 0; first < kSize; first += kLane) {
    // The lanes start at bits 0, 16 and 32. A stop at offset 5 of the sixteen sets bit 21, which
    // the shift by kLane brings back to 5.
    std::uint64_t lanes = 0;
#pragma GCC unroll 16
    for (std::size_t at = 0; at < kLane; ++at) lanes |= kLaneBits[asBytes(text)[first + at]] << at;
    inWord |= (lanes & UINT16_MAX) << first;
    mayBreak |= (lanes >> kLane & UINT16_MAX) << first;
    notAscii |= (lanes >> 2 * kLane) << first;
  }
}

// For example, 0b101000 gives 0b000111. Zero gives all ones, so a window without non-ASCII bytes
// rules out no word end.
constexpr std::uint64_t belowLowestBit(std::uint64_t bits) { return ~bits & (bits - 1); }

// The whole characters among the first `size` bytes.
inline std::string_view cut(std::string_view text, std::size_t size) {
  // Returning here also keeps text[size] in the loop below within the text.
  if (text.size() <= size) return text;
  while (size > 0 && continuesCharacter(text[size])) --size;
  return text.substr(0, size);
}

}  // namespace

ScannedWords WordScanner::next() {
  std::size_t count = 0;
  // The quick way needs room for a full window of words, so a call may stop at 33 with text left.
  // Only an empty answer means that the piece is used up.
  while (count + Window::kMostWords <= kMostWords) {
    const std::size_t plain = takeAsciiWords(std::span(words_).subspan(count));
    if (plain == 0 && !takeAnyWord(words_[count])) break;
    count += std::max<std::size_t>(plain, 1);
  }
  return {words_.data(), count};
}

// The quick way, which takes the words that end within the window and before anything but ASCII.
inline std::size_t WordScanner::takeAsciiWords(std::span<ScannedWord> words) {
  if (isHolding_ || rest_.size() < Window::kSize) return 0;
  const char* const text = rest_.data();
  const Window window(rest_);
  std::uint64_t starts = window.inWord & ~(window.inWord << 1);
  // An end is the byte after a word: "ab cd " has starts 0 and 3, ends 2 and 5. A word that
  // touches the first non-ASCII byte gets no end, as that character may continue it.
  std::uint64_t ends = ~window.inWord & window.inWord << 1 & belowLowestBit(window.notAscii);
  // What an earlier piece has begun may be ended by any character.
  std::uint64_t mayBreak = window.mayBreak | (afterStop_ || lineIsBlank_);

  std::size_t count = 0;
  std::size_t end = 0;
  for (; ends != 0; starts &= starts - 1, ends &= ends - 1) {
    const std::size_t start = std::countr_zero(starts);
    // A gap without a stop or a line feed can be skipped, because deliver() has just cleared the
    // state and passOver() would record nothing. In "one. Two" bit 3 lies below start 5, so the
    // gap is read.
    if ((mayBreak & belowLowestBit(starts)) != 0) {
      for (; end < start; ++end) passOver(kindOf(text[end]));
      mayBreak &= ~belowLowestBit(starts);
    }
    end = std::countr_zero(ends);
    words[count++] = deliver({text + start, end - start});
  }
  rest_.remove_prefix(end);
  return count;
}

bool WordScanner::takeAnyWord(ScannedWord& word) {
  // While a word is held, a separator at the front of the piece is what ends it, and must not be
  // skipped first.
  if (!isHolding_) skipToWord();
  if (rest_.empty()) return false;
  const std::string_view text = takeWordCharacters();
  if (isHolding_ || rest_.empty()) {
    hold(text);
    if (rest_.empty()) return false;
    // Only the first word of a call of next() can have been held, so front() is the very slot that
    // `word` refers to.
    word = finishWord().front();
  } else {
    word = deliver(cut(text, kLongestWord));
  }
  return true;
}

ScannedWords WordScanner::finishWord() {
  if (!std::exchange(isHolding_, false)) return {};
  // The view returned points into finished_. The same call of next() may hold another word at the
  // end of the piece, which overwrites held_.
  finished_.swap(held_);
  words_.front() = deliver(cut(finished_, kLongestWord));
  return {words_.data(), 1};
}

inline void WordScanner::passOver(CharacterKind kind) {
  const bool isSpace = kind == Kind::Blank || kind == Kind::LineFeed;
  // The maximum keeps a Paragraph already recorded from being lowered to Sentence.
  if (isSpace && afterStop_) break_ = std::max(break_, Break::Sentence);
  // In "a\n \nb" the first line feed makes the line blank, the space leaves it so, and the second
  // line feed records the paragraph.
  if (kind == Kind::LineFeed && lineIsBlank_) break_ = Break::Paragraph;
  afterStop_ = kind == Kind::Stop;
  lineIsBlank_ = kind == Kind::LineFeed || (isSpace && lineIsBlank_);
}

void WordScanner::skipToWord() {
  while (!rest_.empty()) {
    const auto [kind, size] = classifyFirst(rest_);
    if (kind == Kind::Word) break;
    passOver(kind);
    rest_.remove_prefix(size);
  }
}

std::string_view WordScanner::takeWordCharacters() {
  const char* const start = rest_.data();
  while (!rest_.empty()) {
    const auto [kind, size] = classifyFirst(rest_);
    if (kind != Kind::Word) break;
    rest_.remove_prefix(size);
  }
  return {start, rest_.data()};
}

void WordScanner::hold(std::string_view part) {
  if (!std::exchange(isHolding_, true)) held_.clear();
  // Once past the limit, further parts are dropped though still consumed, so held_ grows by at
  // most one part beyond it.
  if (held_.size() <= kLongestWord) held_ += part;
}

inline ScannedWord WordScanner::deliver(std::string_view text) {
  afterStop_ = false;
  lineIsBlank_ = false;
  return {text, std::exchange(break_, Break::None)};
}

std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  WordScanner scanner;
  const auto keep = [&](ScannedWords found) {
    for (const ScannedWord& word : found) words.emplace_back(word.text);
    return !found.empty();
  };
  // The single piece is scanned until next() gives nothing; finishWord() then releases a word that
  // reached the end of the text. One more round finds both empty and ends the loop.
  scanner.feed(text);
  while (keep(scanner.next()) || keep(scanner.finishWord())) continue;
  return words;
}

}  // namespace orn
