// The items of one found document.
#include "code/headers/search/found_document.h"

#include "platform/services/buffer.h"

namespace orn {

// Each kind of document writes its id first and then its value, as a long or, for free text, as a
// byte, inside a region that keeps its items together.
void KOVFoundDocument::writeBase(KOVBuffer& reply) const { reply.putChars(Item::DocumentId, id_); }

void KOVBFoundDocument::write(KOVBuffer& reply) const {
  NoFlushRegion together(reply);
  writeBase(reply);
  reply.putULong(Item::DocumentValue, value_);
}

void KOVBRankedDocument::write(KOVBuffer& reply) const {
  NoFlushRegion together(reply);
  KOVBFoundDocument::write(reply);
  // The array has no count: an entry with presence 0 ends it, while one with frequency 0 is merely
  // skipped.
  for (const tfinfo* term = frequencies_; term && term->presence != 0; ++term) {
    if (term->frequency == 0) continue;
    reply.putUShort(Item::TermKey, term->termKey);
    reply.putULong(Item::Frequency, term->frequency);
  }
}

void KOVFreeTextFoundDocument::write(KOVBuffer& reply) const {
  NoFlushRegion together(reply);
  writeBase(reply);
  reply.putByte(Item::FreeTextValue, value_);
}

}  // namespace orn
