// Finds the words of a text, and the ends of its sentences and paragraphs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orn {

// What lies between a word and the one before it.
enum class Break { None, Sentence, Paragraph };

struct ScannedWord {
  std::string_view text;  // as written
  Break before = Break::None;
};
// Valid until the next call of the scanner.
using ScannedWords = std::span<const ScannedWord>;

enum class CharacterKind : std::uint8_t;

// A word is a run of letters, marks and digits. A sentence ends at '.', '!' or '?' before white
// space, and a paragraph at a blank line.
//
// The text comes in pieces of UTF-8, which may be cut anywhere between two characters: feed() a
// piece, then call next() until it gives no more. A word that reaches the end of a piece is held
// back, since the next piece may go on with it; finishWord() says that it does not.
class WordScanner {
 public:
  // A longer word is delivered cut to about this size, which is far more than a dictionary keeps.
  static constexpr std::size_t kLongestWord = 2048;
  static constexpr std::size_t kMostWords = 64;  // of one call

  void feed(std::string_view piece) { rest_ = piece; }
  ScannedWords next();
  ScannedWords finishWord();

 private:
  std::size_t takeAsciiWords(std::span<ScannedWord> words);
  bool takeAnyWord(ScannedWord& word);
  void passOver(CharacterKind kind);
  void skipToWord();
  std::string_view takeWordCharacters();
  void hold(std::string_view part);
  ScannedWord deliver(std::string_view text);

  std::string_view rest_;
  std::array<ScannedWord, kMostWords> words_;
  std::string held_;
  std::string finished_;  // the word that was held before
  bool isHolding_ = false;
  Break break_ = Break::Paragraph;
  bool afterStop_ = false;    // the last character could end a sentence
  bool lineIsBlank_ = false;  // only white space has come since the last line feed
};

// The words of a whole text, as written.
std::vector<std::string> wordsOf(std::string_view text);

}  // namespace orn
