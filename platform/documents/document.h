// One document of a library, as an index module reads it.
#pragma once

#include <cstdint>

#include "platform/documents/document_status.h"
#include "platform/documents/text_piece.h"
#include "platform/services/values.h"

namespace orn {

class KOVCommLibrary;
class KOVParserBuffer;
class KOVVarChar;
class TextReader;

//   KOVDocument document(library, id);
//   if (document.access() == DocumentStatus::Available) {
//     for (TextPiece piece; document.next(piece);) ...
//   }
//
// The documents of one library share its buffers: accessing one ends the reading of the last.
class KOVDocument {
 public:
  // Both must outlive the document.
  KOVDocument(KOVCommLibrary& library, const KOVDocumentID& id) : library_(library), id_(id) {}

  // Fetches the whole document, so that the library cannot fail half-way through its indexing.
  // An excluded extension is LeftOut, and a format or code page that cannot be read NotIndexed.
  // Every status but Available and LeftOut leaves an indexing message.
  DocumentStatus access();

  const KOVDocumentID& get_id() const { return id_; }
  // Of the indexing rule that applies; known once the document is Available.
  std::uint16_t language() const { return language_; }
  // None: every byte of an id counts when ids are compared.
  char get_separator() const { return '\0'; }

  // The next piece of the text, valid until the next call; false at the end. Whatever the size of
  // the document, a piece comes from one buffer segment. A section mark, and a byte that is invalid
  // in the document's code page, arrive as a blank. Raises only when a work file fails.
  bool next(TextPiece& piece);

 private:
  DocumentStatus fetch(KOVParserBuffer& content, KOVVarChar& answer);
  DocumentStatus refuse(DocumentStatus status, const char* why);

  KOVCommLibrary& library_;
  const KOVDocumentID& id_;
  TextReader* reader_ = nullptr;  // set once the document is available
  std::uint16_t language_ = 0;
};

}  // namespace orn
