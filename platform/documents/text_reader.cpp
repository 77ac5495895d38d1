// Turns the stored bytes of a document into pieces of UTF-8 text.
#include "platform/documents/text_reader.h"

namespace orn {

KOVParserBuffer& TextReader::begin(Ccsid ccsid, std::span<const std::string> sections) {
  if (!decoder_ || ccsid != ccsid_) {
    decoder_.emplace(ccsid);
    ccsid_ = ccsid;
  } else if (!allDecoded_) {
    decoder_->decode({}, /*isLast=*/true, text_);  // the last document was given up half-way
  }
  scanner_.reset();
  if (!sections.empty()) scanner_.emplace(sections);

  allDecoded_ = false;
  content_->clear();
  return *content_;
}

bool TextReader::next(TextPiece& piece) {
  while (!scanner_ || !scanner_->next(piece)) {
    if (allDecoded_) return false;
    decodeSegment();
    if (scanner_) {
      scanner_->feed(text_, allDecoded_);
    } else if (!text_.empty()) {
      piece = {text_};
      return true;
    }
  }
  return true;
}

void TextReader::decodeSegment() {
  const std::string_view bytes = content_->take();
  allDecoded_ = content_->drained();
  text_.clear();
  decoder_->decode(bytes, allDecoded_, text_);
}

}  // namespace orn
