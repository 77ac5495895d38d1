// Turns the stored bytes of a document into pieces of UTF-8 text.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/documents/parser_buffer.h"
#include "platform/documents/section_scanner.h"
#include "platform/services/code_page.h"

namespace orn {

// One reader serves all documents of a run, so that a small document allocates nothing.
class TextReader {
 public:
  explicit TextReader(std::unique_ptr<KOVParserBuffer> content) : content_(std::move(content)) {}

  // Forgets the last document, and returns the buffer that is to be filled with the next.
  // `sections` is empty for plain text, and must outlive the reading.
  KOVParserBuffer& begin(Ccsid ccsid, std::span<const std::string> sections);
  bool next(TextPiece& piece);

 private:
  void decodeSegment();

  std::unique_ptr<KOVParserBuffer> content_;
  Ccsid ccsid_ = 0;
  std::optional<CodePageDecoder> decoder_;
  std::optional<SectionScanner> scanner_;
  std::string text_;
  bool allDecoded_ = true;
};

}  // namespace orn
