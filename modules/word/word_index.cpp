// Gives each word of a document its position, and hands it to the inverter.
#include "modules/word/word_index.h"

#include <array>
#include <string>
#include <utility>

#include "modules/word/inflections.h"
#include "modules/word/word_forms.h"
#include "modules/word/word_scanner.h"
#include "platform/documents/document.h"

namespace orn {
namespace {

class WordListBuilder final : public ListBuilder {
  bool keepsEmptyList(std::u16string_view key, std::u16string_view lastKept) const override {
    return isVariantOf(key, lastKept);
  }

  void listsWritten() override {
    if (indexType() == kInflectionIndex) writeInflections(controlBlock(), targetGeneration());
  }
};

// Numbers paragraphs, sentences and words so that the last two fit a byte.
//
// A sentence starts with word 1. One that outgrows the byte goes on as the next sentence with word
// 0, which is the very next position: phrases run across that cut, but never across a real end.
class WordNumbering {
 public:
  explicit WordNumbering(KOVDuaWork& entries) : entries_(entries) {}

  Position next(Break before) {
    ++position_;
    if (before != Break::None || position_ % kPositionsPerSentence == 0)
      position_ = restart(before);
    return position_;
  }

 private:
  // Within a sentence words are only counted. It takes the engine to number the first of one.
  Position restart(Break before) {
    before == Break::Paragraph ? startParagraph() : startSentence();
    item_.inner = before == Break::None ? 0 : 1;
    // The item has no text: the inverter converts each spelling once, not each occurrence.
    entries_.fillInData(entry_, &item_, kSystemCcsid);
    return makePosition(entry_.counter() - 1, entry_.level() - 1, entry_.inner());
  }

  void startParagraph() {
    ++item_.group;
    item_.outer = 1;
  }

  void startSentence() {
    if (item_.outer++ == kSentencesPerParagraph) startParagraph();
  }

  KOVDuaWork& entries_;
  NLA_Item item_;
  KOVWordEntry entry_;
  Position position_ = 0;
};

class WordCollector {
 public:
  WordCollector(Inverter& inverter, KOVDuaWork& entries, KOVIndexType type, std::uint16_t language)
      : inverter_(inverter),
        numbering_(entries),
        type_(type),
        form_(formInLanguage(mainFormOf(type), language)) {}

  void add(const TextPiece& piece) {
    if (piece.sections != sections_) finishWord();
    sections_ = piece.sections;
    scanner_.feed(piece.text);
    for (ScannedWords words; !(words = scanner_.next()).empty();) add(words);
  }

  // Answers the number of words.
  std::uint32_t finish() {
    finishWord();
    return words_;
  }

 private:
  void finishWord() { add(scanner_.finishWord()); }

  void add(ScannedWords words) {
    for (std::size_t n = 0; n < words.size(); ++n) positions_[n] = numbering_.next(words[n].before);
    add(words, form_);
    if (type_ == kDualIndex) add(words, IndexedForm::Exact);
    words_ += words.size();
  }

  // Looking a word up is mostly a wait for memory. In two passes, those waits overlap.
  void add(ScannedWords words, IndexedForm form) {
    const std::uint32_t context = (1 + static_cast<std::uint32_t>(form)) * 2 + (sections_ != 0);
    for (std::size_t n = 0; n < words.size(); ++n) {
      const std::string_view word = words[n].text;
      spellings_[n] = {sections_ == 0 ? word : withSections(word, extended_[n]), context};
      inverter_.expect(spellings_[n]);
    }
    for (std::size_t n = 0; n < words.size(); ++n) {
      inverter_.add(spellings_[n], positions_[n],
                    [&] { return keyOfNewSpelling(words[n].text, form); });
    }
  }

  std::u16string keyOfNewSpelling(std::string_view word, IndexedForm form) {
    IndexedWord indexed = asIndexed(word, form);
    if (!indexed.variantKey.empty()) inverter_.addEmptyList(indexed.variantKey);
    std::u16string key = std::move(indexed.word);
    key.insert(0, keyPrefix(type_, form));
    appendSections(key, sections_);
    return key;
  }

  // The same word in other sections has another key, and so must be another spelling.
  std::string_view withSections(std::string_view word, Bytes& room) const {
    room.clear();
    appendBytes(room, asBytes(word));
    appendLE<SectionSet>(room, sections_);
    return asText(room);
  }

  Inverter& inverter_;
  WordScanner scanner_;
  WordNumbering numbering_;
  KOVIndexType type_;
  IndexedForm form_;
  SectionSet sections_ = 0;
  std::uint32_t words_ = 0;

  // Of the words that are being added
  std::array<Position, WordScanner::kMostWords> positions_;
  std::array<Spelling, WordScanner::kMostWords> spellings_;
  std::array<Bytes, WordScanner::kMostWords> extended_;
};

}  // namespace

KOVIndex::KOVIndex(KOVQZEnvironment& environment, const KOVIndexID& id, KOV_PROCESS_TYPE type)
    : ModuleIndex(environment, id, type, std::make_unique<WordListBuilder>()) {}

std::uint32_t KOVIndex::invert(KOVDocument& document, Inverter& inverter) {
  WordCollector words(inverter, engine().wordEntries(), engine().indexType(), document.language());
  for (TextPiece piece; document.next(piece);) words.add(piece);
  return words.finish();
}

}  // namespace orn
