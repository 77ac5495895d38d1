// The index object of the test module.
#include "tests/support/wordless_index.h"

#include "platform/documents/document.h"

namespace orn::test {

// Takes a document through the engine's start, word count and end without looking at single words.
// The steps of a run go through pass, which records a step before it calls the test's hook, so the
// hook finds its own step at the end of the list.
WordlessIndex::WordlessIndex(KOVQZEnvironment& environment, const KOVIndexID& id,
                             KOV_PROCESS_TYPE type)
    : KOVIndexInterface(environment, id, type, std::make_unique<BareEngine>()) {}

void WordlessIndex::pass(const std::string& step) {
  steps.push_back(step);
  if (onStep) onStep(step);
}

DocumentStatus WordlessIndex::indexDocument(KOVDocument& document, std::uint32_t& reason) {
  pass("index " + document.get_id().str());
  engine().startDocument(document.get_id());
  std::string text;
  for (TextPiece piece; document.next(piece);) text += piece.text;
  engine().addWords(static_cast<std::uint32_t>(text.size()));

  // Checked after the count, so the engine cancels a document whose words it has already been
  // given.
  if (text == kTextToCancel) {
    engine().cancelDocument();
    reason = static_cast<std::uint32_t>(Error::WordCounterLimit);
    return DocumentStatus::NotIndexed;
  }
  engine().endDocument();
  return DocumentStatus::Indexed;
}

}  // namespace orn::test
