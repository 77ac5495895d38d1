// The documents found in one index, and the engine output in which a module hands them over.
//
// Engine output never leaves the process. Its numbers are little-endian:
//
//   total      2 bytes: the size of all records
//   records    each of them:
//     length     1 byte: of itself, the next byte and the id
//     unused     1 byte
//     id         length - 2 bytes
//     value      4 bytes; a free-text document has only the first
//     address    in ranked output only: of the document's tfinfo array, as wide as a pointer
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "code/headers/search/found_document.h"
#include "platform/os/bytes.h"

namespace orn {

enum class DocumentListKind : char {
  Boolean = 'B',   // of KOVBFoundDocument
  Ranked = 'R',    // of KOVBRankedDocument
  FreeText = 'F',  // of KOVFreeTextFoundDocument
};

// Packs one block of engine output.
class EngineOutputWriter {
 public:
  explicit EngineOutputWriter(DocumentListKind kind);

  // Returns false, and adds nothing, when the block is full; 245 documents always fit. An id of
  // more than 253 bytes is error 1049. Only ranked output takes `frequencies`.
  [[nodiscard]] bool add(std::string_view id, std::uint32_t value,
                         const tfinfo* frequencies = nullptr);

  // Valid until the next add.
  ByteView output() const { return block_; }

 private:
  DocumentListKind kind_;
  Bytes block_;
};

class KOVFoundDocumentList {
 public:
  using Documents = std::vector<std::unique_ptr<KOVFoundDocument>>;

  // Appends the documents of the block at the front of `output`, until documentCount() reaches the
  // maximum, and leaves `output` at the first byte not taken. A record that is too short or reaches
  // past the total is dropped with the rest of its block.
  void readEngineOutput(ByteView& output);

  // Writes the documents as one group.
  void write(KOVBuffer& reply) const;

  // The counts stay.
  void removeAll() { documents_.clear(); }

  const Documents& documents() const { return documents_; }

  // All documents ever read into the list, removed ones included.
  std::uint32_t documentCount() const { return documentCount_; }

  // The module sets these three before it hands over any output. The maximum starts at 0 and
  // bounds documentCount(), so it is the number to deliver in all and not in one slice.
  void setKind(DocumentListKind kind) { kind_ = kind; }
  void setMaximum(std::uint32_t maximum) { maximum_ = maximum; }
  void setReportedCount(std::uint32_t count) { reportedCount_ = count; }
  DocumentListKind kind() const { return kind_; }
  std::uint32_t maximum() const { return maximum_; }
  std::uint32_t reportedCount() const { return reportedCount_; }

 private:
  void readRankedEngineOutput(ByteView& output);
  void readFreeTextEngineOutput(ByteView& output);

  template <typename MakeDocument>
  void readRecords(ByteView& output, MakeDocument makeDocument);

  Documents documents_;
  std::uint32_t reportedCount_ = 0;
  std::uint32_t maximum_ = 0;
  std::uint32_t documentCount_ = 0;
  DocumentListKind kind_ = DocumentListKind::Boolean;
};

}  // namespace orn
