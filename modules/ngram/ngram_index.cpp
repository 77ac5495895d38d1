// Indexes the pair of characters that starts at each position of a document.
#include "modules/ngram/ngram_index.h"

#include <array>
#include <bit>
#include <optional>

#include "modules/ngram/grams.h"
#include "platform/documents/document.h"

namespace orn {
namespace {

class GramCollector {
 public:
  GramCollector(Inverter& inverter, LetterCase letterCase)
      : inverter_(inverter), letterCase_(letterCase), stream_(letterCase) {}

  void add(std::string_view piece) {
    for (const char32_t character : stream_.take(piece, false)) add(character);
  }

  // Answers the number of characters.
  std::uint32_t finish() {
    for (const char32_t character : stream_.take({}, true)) add(character);
    add(kEndOfText);
    return pairs_;
  }

 private:
  void add(char32_t character) {
    if (previous_) addPair(*previous_, character);
    previous_ = character;
  }

  void addPair(char32_t first, char32_t second) {
    if (pairs_ == kLastPosition) raise(Error::WordCounterLimit);
    const auto spelling = std::bit_cast<std::array<char, 8>>(std::array{first, second});
    const std::uint32_t context = 1 + static_cast<std::uint32_t>(letterCase_);
    inverter_.add({{spelling.data(), spelling.size()}, context}, pairs_++,
                  [&] { return gramKey(letterCase_, first, second); });
  }

  Inverter& inverter_;
  LetterCase letterCase_;
  CharacterStream stream_;
  std::optional<char32_t> previous_;
  Position pairs_ = 0;
};

}  // namespace

std::uint32_t KOVVRDIndex::invert(KOVDocument& document, Inverter& inverter) {
  GramCollector folded(inverter, LetterCase::Folded);
  // Folding can change the number of characters, so the text as written has positions of its own.
  std::optional<GramCollector> asWritten;
  if (engine().indexType() == kCaseNgramIndex) asWritten.emplace(inverter, LetterCase::Kept);

  for (TextPiece piece; document.next(piece);) {
    folded.add(piece.text);
    if (asWritten) asWritten->add(piece.text);
  }
  if (asWritten) asWritten->finish();
  return folded.finish();
}

}  // namespace orn
