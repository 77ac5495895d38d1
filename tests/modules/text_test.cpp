// Text analysis: words and their breaks, characters for n-grams, masks and Soundex.
#include <gtest/gtest.h>

#include "modules/ngram/grams.h"
#include "modules/word/masks.h"
#include "modules/word/soundex.h"
#include "modules/word/word_scanner.h"
#include "tests/modules/sample_texts.h"

namespace orn::test {
namespace {

// The words, with '|' before a new sentence and '/' before a new paragraph.
std::string scan(const std::vector<std::string>& pieces) {
  WordScanner scanner;
  std::string result;
  // Adds a batch of words to the result and tells whether it held any; an empty batch is what ends
  // the loop below.
  const auto note = [&](ScannedWords words) {
    // The break before a word is used as an index into " |/", so the values must stay 0 for none,
    // 1 for a sentence and 2 for a paragraph.
    for (const auto& word : words) (result += " |/"[static_cast<int>(word.before)]) += word.text;
    return !words.empty();
  };
  for (const std::string& piece : pieces) {
    scanner.feed(piece);
    while (note(scanner.next())) continue;
  }
  // A word that reaches the end of the text has no break after it to close it, so it has to be
  // asked for.
  note(scanner.finishWord());
  return result;
}

TEST(WordScanner, FindsTheSameWordsAndBreaksHoweverTheTextIsCut) {
  const struct {
    std::string text;
    std::string words;
  } cases[] = {
      {"", ""},
      {"It's 3.14, e.g. pi! Is_it?\nNo", "/It s 3 14 e g|pi|Is it|No"},
      {"quoted.\" on", "/quoted on"},
      {"one\ntwo\n\nthree\r\n \t\r\nfour\n-\nfive", "/one two/three/four five"},
      {"cafe\u0301.\u00A0\u6771\u4EAC\u3002\u0663 \u00BD \u20AC",
       "/cafe\u0301|\u6771\u4EAC \u0663"},
      {std::string(5000, 'x') + " y", "/" + std::string(WordScanner::kLongestWord, 'x') + " y"},
  };
  // In the second case the points inside "3.14" and "e.g" part words but end no sentence, as no
  // space follows them; the point after "g" does. Of 5000 letters only the first kLongestWord are
  // kept, and "y" is still a word of its own.
  for (const auto& c : cases) {
    EXPECT_EQ(scan({c.text}), c.words);
    EXPECT_EQ(scan(charactersOf(c.text)), c.words);
  }
}

// Only pieces of 64 bytes or more take the quick way.
TEST(WordScanner, ScansLongPiecesAsItDoesSingleCharacters) {
  const std::string parts[] = {"a",  "Word", "42", std::string(70, 'x'), " ", " ", ".", "?", "\n",
                               "\n", "-",    "\t"};
  Dice dice(3);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> pieces(4);
    std::string whole;
    for (std::string& piece : pieces) {
      for (std::size_t n = dice.below(300); n > 0; --n) {
        // A two-byte letter or no-break space now and then interrupts the ASCII runs at changing
        // places.
        piece += dice.oneIn(50) ? (dice.oneIn(2) ? "\u00E9" : "\u00A0")
                                : parts[dice.below(std::size(parts))];
      }
      whole += piece;
    }
    // Single characters stay far below 64 bytes, so the right-hand side is the slow way's answer
    // to the same text.
    ASSERT_EQ(scan(pieces), scan(charactersOf(whole))) << whole;
  }
}

std::u32string characters(const std::vector<std::string>& pieces) {
  CharacterStream stream(LetterCase::Folded);
  std::u32string result;
  for (const std::string& piece : pieces) result += stream.take(piece, false);
  // The last call, with true, ends the stream and brings out what was held back in case a
  // combining mark followed.
  return result += stream.take("", true);
}

TEST(CharacterStream, NormalisesAcrossPieces) {
  // E and its accent become one folded letter, three kinds of white space one space, and three
  // Jamo one syllable.
  EXPECT_EQ(characters(charactersOf("E\u0301 \n\t\u00DF \u1112\u1161\u11AB")), U"\u00E9 ss \uD55C");
}

// NFC puts U+0358 after every U+0303 of its run, so a run that is split in a place that depends on
// the pieces comes out in another order.
TEST(CharacterStream, GivesTheSameCharactersInPiecesAsWhole) {
  for (const int before : {0, 29, 30, 31, 200}) {
    std::string text = "x";
    for (int i = 0; i < before; ++i) text += "\u0303";
    text += "\u0358";
    for (int i = 0; i < 300; ++i) text += "\u0303";
    text += " a\u0358\u0303";
    const std::u32string whole = characters({text});
    EXPECT_EQ(characters(charactersOf(text)), whole) << before;
    // The "a" begins a new run, in which U+0303 sorts before U+0358 and joins the letter, whatever
    // the long run did.
    EXPECT_EQ(whole.substr(whole.size() - 3), U" \u00E3\u0358") << before;
  }
}

TEST(Masks, StandForCharactersNotCodeUnits) {
  EXPECT_TRUE(matchesPattern(u"a\U00020BB7b", u"a?b"));
  EXPECT_FALSE(matchesPattern(u"a\U00020BB7b", u"a??b"));
  EXPECT_FALSE(matchesPattern(u"abcabd", u"*abd?*"));
  EXPECT_TRUE(matchesPattern(u"abcabcd", u"*abc?**"));
}

TEST(Masks, TakeNoExponentialTime) {
  std::u16string pattern;
  for (int i = 0; i < 50; ++i) pattern += u"*a";
  // There is no "b" to find, so a matcher that went back to every star would try each way of
  // placing fifty of them.
  EXPECT_FALSE(matchesPattern(std::u16string(117, u'a'), pattern + u"b"));
}

TEST(Soundex, GivesTheClassicCodes) {
  const struct {
    std::u16string word;
    std::string code;
  } cases[] = {{u"Robert", "R163"},   {u"rupert", "R163"},  {u"Rubin", "R150"},
               {u"Ashcraft", "A261"}, {u"Tymczak", "T522"}, {u"Pfister", "P236"},
               {u"Honeyman", "H555"}, {u"a", "A000"},       {u"1913", ""}};
  // In "Ashcraft" s and c share a code across the h and count once, while in "Tymczak" the vowel
  // between z and k makes them count twice. A word without letters has no code.
  for (const auto& c : cases) EXPECT_EQ(soundex(c.word), c.code);
}

}  // namespace
}  // namespace orn::test
