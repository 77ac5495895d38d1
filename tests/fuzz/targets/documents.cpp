// The document formats, from stored bytes to the words and characters that the modules index.
//
//   code page      1 byte
//   format         1 byte: plain text, or text with sections
//   segment size   1 byte; wherever the text is cut, the outcome has to be the same
//   the document
#include "modules/ngram/grams.h"
#include "modules/word/word_forms.h"
#include "modules/word/word_scanner.h"
#include "platform/documents/text_reader.h"
#include "tests/fuzz/target.h"

namespace orn::test {
namespace {

// An input's first byte picks from these by remainder: 2 and 10 both give 37. Reordering or
// extending the list changes what existing inputs mean.
constexpr Ccsid kCodePages[] = {1208, 1200, 37, 437, 500, 819, 850, 1252};
constexpr std::size_t kHeaderSize = 3;
constexpr std::size_t kWholeDocument = 4096;

struct Outcome {
  bool operator==(const Outcome&) const = default;

  std::string text;
  // Kept by byte and not by piece, so that two readings compare equal even when their pieces end
  // at different places.
  std::vector<SectionSet> sections;  // of each byte
  std::vector<std::pair<std::u16string, Break>> words;
  std::u32string characters;
};

class Analysis {
 public:
  void add(const TextPiece& piece) {
    // The text has to come through a conversion to UTF-8 unchanged, so a piece must not end inside
    // a character.
    require(!piece.text.empty() && toUtf8(piece.text, kUtf8Ccsid) == piece.text,
            "a piece is valid UTF-8");
    outcome_.text += piece.text;
    // Only the bytes just added get this piece's sections; earlier entries stay. Pieces of 3 and 2
    // bytes make 5 entries.
    outcome_.sections.resize(outcome_.text.size(), piece.sections);
    outcome_.characters += characters_.take(piece.text, false);
    scanner_.feed(piece.text);
    // The scanner gives its words in batches; an empty one means that it needs more text.
    for (ScannedWords words = scanner_.next(); !words.empty(); words = scanner_.next()) {
      for (const ScannedWord& word : words) add(word);
    }
  }

  // Call it once, after the last piece. It fetches what the character stream and the scanner held
  // back in case more text came, then moves the outcome out.
  Outcome finish() {
    outcome_.characters += characters_.take({}, true);
    for (const ScannedWord& word : scanner_.finishWord()) add(word);
    return std::move(outcome_);
  }

 private:
  void add(const ScannedWord& word) {
    // Each word is recorded in both forms with the same break before it, so a cut that disturbs
    // either form shows up in the comparison.
    for (const IndexedForm form : {IndexedForm::Stem, IndexedForm::Exact}) {
      outcome_.words.emplace_back(inForm(word.text, form), word.before);
    }
  }

  WordScanner scanner_;
  CharacterStream characters_{LetterCase::Folded};
  Outcome outcome_;
};

class Documents : public FuzzTarget {
 public:
  std::vector<Bytes> seeds() override {
    const std::string text =
        "<title>Straße, café</title>\n\n<body>Cats ran. <author>Dogs</author> didn't!</body>";
    // Code page 1208, plain text, and segments of 3 bytes, which is less than the 4 bytes of the
    // emoji.
    std::vector<Bytes> seeds = {
        hex("00 00 02 'e\u0301 \u1112\u1161\u11AB İǅ ﬃ \U0001F600 日本語'")};
    for (std::uint8_t page = 0; page < std::size(kCodePages); ++page) {
      // The same text in each code page, with sections, in segments of 5 + 1 = 6 bytes.
      seeds.push_back({page, 1, 5});
      appendBytes(seeds.back(), asBytes(fromUtf8(text, kCodePages[page])));
    }
    return seeds;
  }

  bool run(ByteView input) override {
    if (input.size() < kHeaderSize) return false;
    // The added 1 keeps the size above zero: byte 0 gives segments of 1 byte, 255 gives 256. The
    // second reading differs from this one in nothing but the size.
    const Outcome cut = read(input, input[2] + 1);
    const Outcome whole = read(input, kWholeDocument);
    require(cut.text == whole.text && cut.sections == whole.sections, "cuts don't change the text");
    require(cut.words == whole.words, "cuts don't change the words");
    require(cut.characters == whole.characters, "cuts don't change the characters");
    // A document without words counts as not taken, though nothing failed.
    return !whole.words.empty();
  }

 private:
  Outcome read(ByteView input, std::size_t segmentSize) const {
    std::span<const std::string> sections;
    // For an even format byte the span stays empty, and the text is read as plain.
    if (input[1] % 2 == 1) sections = sections_;
    TextReader reader(std::make_unique<KOVParserBuffer>(segmentSize, 3, &workPath_));
    reader.begin(kCodePages[input[0] % std::size(kCodePages)], sections)
        .append(asText(input.subspan(kHeaderSize)));
    Analysis analysis;
    for (TextPiece piece; reader.next(piece);) analysis.add(piece);
    return analysis.finish();
  }

  const std::vector<std::string> sections_ = {"title", "author", "body", "é"};
  TempDirectory work_;
  // Each parser buffer gets the address of this member, which is itself made from work_ and so has
  // to follow it.
  KOVLocation workPath_ = work_.location();
};

}  // namespace

std::unique_ptr<FuzzTarget> makeDocumentsTarget() { return std::make_unique<Documents>(); }

}  // namespace orn::test
