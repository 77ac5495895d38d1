// Finds the words of a text, and the ends of its sentences and paragraphs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orn {

// What lies between a word and the one before it.
enum class Break { None, Sentence, Paragraph };

struct ScannedWord {
  std::string_view text;  // as written; valid until the next call of the scanner
  Break before = Break::None;
};

// A word is a run of letters, marks and digits. A sentence ends at '.', '!' or '?' before white
// space, and a paragraph at a blank line.
//
// The text comes in pieces of UTF-8, which may be cut anywhere between two characters: feed() a
// piece, then call next() until it returns false. A word that reaches the end of a piece is held
// back, since the next piece may go on with it; finishWord() says that it does not.
class WordScanner {
 public:
  // A longer word is delivered cut to about this size, which is far more than a dictionary keeps.
  static constexpr std::size_t kLongestWord = 2048;

  void feed(std::string_view piece) { rest_ = piece; }
  bool next(ScannedWord& word);
  bool finishWord(ScannedWord& word);

 private:
  void skipToWord();
  std::string_view takeWordCharacters();
  void hold(std::string_view part);
  ScannedWord deliver(std::string_view text);

  std::string_view rest_;
  std::string held_;
  bool isHolding_ = false;
  Break break_ = Break::Paragraph;
  bool afterStop_ = false;    // the last character could end a sentence
  bool lineIsBlank_ = false;  // only white space has come since the last line feed
};

// The words of a whole text, as written.
std::vector<std::string> wordsOf(std::string_view text);

}  // namespace orn
