// Random documents whose words, sentences and sections are known without scanning their text.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace orn::test {

class Dice {
 public:
  explicit Dice(std::uint32_t seed) : engine_(seed) {}

  std::size_t below(std::size_t limit) { return engine_() % limit; }
  bool oneIn(std::size_t n) { return below(n) == 0; }
  template <typename T>
  const T& among(const std::vector<T>& choices) {
    return choices[below(choices.size())];
  }

 private:
  std::mt19937 engine_;
};

std::string nfc(const std::string& text);
std::string folded(const std::string& text);
std::vector<std::string> charactersOf(const std::string& text);

constexpr std::size_t kLongestWord = 117;

// A word of the vocabulary in each of the forms that an index may keep.
struct SampleWord {
  std::string written;
  std::string exact;
  std::string folded;
  std::string stem;
};
SampleWord sampleWord(const std::string& written);
const std::vector<SampleWord>& vocabulary();

// Those of the model "article", by their bits.
inline const std::vector<std::string> kSections = {"title", "author", "body"};

struct Token {
  std::uint32_t word;
  std::uint32_t sections;
  std::uint32_t sentence;
  // The same for proximity, where an overlong sentence or paragraph counts as several.
  std::uint32_t nearSentence;
  std::uint32_t nearParagraph;
};

struct SampleText {
  std::string text;
  std::vector<Token> tokens;
  // What an n-gram index sees.
  std::string exactCharacters;
  std::string foldedCharacters;
};

struct TextShape {
  std::size_t words;
  std::size_t wordsPerSentence = 5;       // on average; 0 for no full stop at all
  std::size_t sentencesPerParagraph = 3;  // on average
  bool hasSections = false;
};

SampleText randomText(Dice& dice, const TextShape& shape);

}  // namespace orn::test
