// The vocabulary and the writer of random documents. Nothing here uses the modules' own code.
#include "tests/modules/sample_texts.h"

#include <libstemmer.h>
#include <utf8proc.h>

#include <cstdlib>
#include <sstream>

#include "platform/os/bytes.h"

namespace orn::test {
namespace {

using Texts = std::vector<std::string>;

// Repeated entries weight the draw, since among() picks evenly: the single space comes up in three
// of nine.
const Texts kBlanks = {" ", " ", " ", "  ", "\t", "\n", "\r\n", "\u00A0", "\u3000"};
// Separators after which separate() leaves the sentence number alone, so a full stop met here,
// followed directly by a word or a bracket, is expected not to end the sentence.
const Texts kWithinSentence = {" ", " ", " ",      " ",  ", ",  "-",
                               ".", "'", "\u2014", "\n", ".) ", " \u3001"};
const Texts kSentenceEnds = {". ", "! ", "?\n", "...\t", ".\u00A0(", " . "};
// Any of these raises the sentence number by one, even where a full stop and an empty line come
// together.
const Texts kParagraphEnds = {"\n\n", ".\n\n", "\r\n \t\r\n", " \n\n\n- "};

std::string mapped(const std::string& text, int options) {
  utf8proc_uint8_t* result = nullptr;
  const auto size =
      utf8proc_map(asBytes(text).data(), static_cast<utf8proc_ssize_t>(text.size()), &result,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | options));
  std::string copy(result, result + size);
  // utf8proc_map allocates the result with malloc and leaves it to the caller, hence the copy and
  // this free.
  std::free(result);
  return copy;
}

std::string stemmed(const std::string& word) {
  static sb_stemmer* const stemmer = sb_stemmer_new("english", "UTF_8");
  const sb_symbol* stem = sb_stemmer_stem(stemmer, asBytes(word).data(), word.size());
  // The stem lies in a buffer of the stemmer that its next call overwrites, so it is copied out
  // here.
  return {stem, stem + sb_stemmer_length(stemmer)};
}

// The only words that need it are in ASCII.
std::string cut(const std::string& word) { return word.substr(0, kLongestWord); }

// The order matters: addWord() mostly draws the numbers 1 to 44, which are the fixed words after
// the first, the two long ones at 42 and 43, and the first made-up one.
Texts writtenWords() {
  Texts words;
  std::istringstream common(
      "the The a of run runs Running RUNNING runner cat Cats CAT catalog connect connected "
      "Connection Robert Rupert rubin Ashcraft ashcroft Tymczak 7 1913 x86 caf\u00E9 cafe\u0301 "
      "CAF\u00C9 cafe Stra\u00DFe STRASSE \u043C\u0438\u0440 \u041C\u0418\u0420 \u6771\u4EAC "
      "\u4EAC\u90FD \u03BB\u03CC\u03B3\u03BF\u03C2 \u039B\u038C\u0393\u039F\u03A3 "
      "\u0939\u093F\u0928\u094D\u0926\u0940 \uD55C \u1112\u1161\u11AB \U00020BB7\u91CE "
      "\uFF41\uFF42");
  for (std::string word; common >> word;) words.push_back(word);
  // These two differ in their last byte alone, which lies beyond kLongestWord, so cut() makes
  // their exact forms equal.
  words.push_back(std::string(130, 'q') + "1");
  words.push_back(std::string(130, 'q') + "2");
  // Enough rare ones to fill several records of a dictionary.
  Dice dice(1);
  const Texts syllables = {"ba", "re", "mi", "to", "ku", "san", "ler", "St", "ph", "\u00F6"};
  const Texts endings = {"", "s", "ing", "ed"};
  // The fixed words count towards the 3000. A made-up word may repeat, so one spelling can have
  // several numbers.
  while (words.size() < 3000) {
    std::string word;
    for (std::size_t n = 2 + dice.below(3); n > 0; --n) word += dice.among(syllables);
    words.push_back(word + dice.among(endings));
  }
  return words;
}

std::string withSingleBlanks(const std::string& text) {
  std::string result;
  for (const std::string& character : charactersOf(text)) {
    // Composition leaves these two blanks as they are, so they are named here. The size test keeps
    // isspace() to ASCII, as a negative char would be undefined for it.
    const bool isBlank = character == "\u00A0" || character == "\u3000" ||
                         (character.size() == 1 && std::isspace(character[0]) != 0);
    if (!isBlank) {
      result += character;
    } else if (!result.ends_with(' ')) {
      result += ' ';
    }
  }
  return result;
}

// Builds the text and its tokens side by side. next_ describes the word to come: separate() and
// the section methods change it first, then addWord() stores a copy. One writer serves for one
// text, because write() moves the sample out.
class TextWriter {
 public:
  TextWriter(Dice& dice, const TextShape& shape) : dice_(dice), shape_(shape) {}

  SampleText write() {
    for (std::size_t i = 0; i < shape_.words; ++i) {
      if (i > 0) separate();
      if (shape_.hasSections && dice_.oneIn(6)) openOrCloseSection();
      addWord();
    }
    while (!open_.empty()) closeSection();
    if (shape_.words > 0 && dice_.oneIn(2)) sample_.text += dice_.among(kBlanks);
    return std::move(sample_);
  }

 private:
  void addWord() {
    // For proximity, words 256, 512 and so on of a sentence begin a new one, while next_.sentence
    // stays.
    if (++wordInSentence_ % 256 == 0) countSentence();
    next_.word = dice_.below(dice_.oneIn(4) ? vocabulary().size() : 1 + dice_.below(44));
    sample_.tokens.push_back(next_);
    sample_.text += vocabulary()[next_.word].written;
  }

  void separate() {
    // Returning here also keeps a zero from oneIn(), which would divide by it.
    if (shape_.wordsPerSentence == 0) {
      sample_.text += dice_.among(kBlanks);
      return;
    }
    if (!dice_.oneIn(shape_.wordsPerSentence)) {
      sample_.text += dice_.among(kWithinSentence);
      return;
    }
    const bool endsParagraph = dice_.oneIn(shape_.sentencesPerParagraph);
    sample_.text += dice_.among(endsParagraph ? kParagraphEnds : kSentenceEnds);
    ++next_.sentence;
    wordInSentence_ = 0;
    // Makes the count in countSentence() overflow, which starts the next paragraph there.
    if (endsParagraph) sentenceInParagraph_ = 255;
    countSentence();
  }

  void countSentence() {
    ++next_.nearSentence;
    if (++sentenceInParagraph_ <= 255) return;
    sentenceInParagraph_ = 1;
    ++next_.nearParagraph;
  }

  void openOrCloseSection() {
    // A mark reads as a blank, which after a full stop would end the sentence.
    if (sample_.text.ends_with('.')) return;
    const std::size_t section = dice_.below(kSections.size());
    // Drawing an open section closes the innermost one, not necessarily the one drawn: with title
    // and then body open, drawing title closes body. So the marks stay nested.
    if ((next_.sections >> section & 1) != 0) return closeSection();
    open_.push_back(section);
    next_.sections |= 1 << section;
    sample_.text += "<" + kSections[section] + ">";
  }

  void closeSection() {
    next_.sections &= ~(1 << open_.back());
    sample_.text += "</" + kSections[open_.back()] + ">";
    open_.pop_back();
  }

  Dice& dice_;
  const TextShape& shape_;
  SampleText sample_;
  Token next_{};
  std::size_t wordInSentence_ = 0;
  std::size_t sentenceInParagraph_ = 1;
  std::vector<std::size_t> open_;
};

}  // namespace

std::string nfc(const std::string& text) { return mapped(text, 0); }
std::string folded(const std::string& text) { return mapped(text, UTF8PROC_CASEFOLD); }

// A new character starts at each byte that is not of the form 10xxxxxx. The text must not begin
// with such a byte, as there would be no character to add it to.
std::vector<std::string> charactersOf(const std::string& text) {
  std::vector<std::string> characters;
  for (const char byte : text) {
    if ((byte & 0xC0) != 0x80) characters.emplace_back();
    characters.back() += byte;
  }
  return characters;
}

SampleWord sampleWord(const std::string& written) {
  // The stem is cut last, so that the stemmer sees the whole folded word.
  return {written, cut(nfc(written)), cut(folded(written)), cut(stemmed(folded(written)))};
}

// Token::word is a position in this list, which is built on the first call and then shared.
const std::vector<SampleWord>& vocabulary() {
  static const std::vector<SampleWord> words = [] {
    std::vector<SampleWord> result;
    for (const std::string& word : writtenWords()) result.push_back(sampleWord(word));
    return result;
  }();
  return words;
}

SampleText randomText(Dice& dice, const TextShape& shape) {
  SampleText sample = TextWriter(dice, shape).write();
  sample.exactCharacters = withSingleBlanks(nfc(sample.text));
  sample.foldedCharacters = folded(sample.exactCharacters);
  return sample;
}

}  // namespace orn::test
