// Engine output, packed and read back, and the group of found documents in a reply.
#include "code/headers/search/found_document_list.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>

#include "platform/services/buffer.h"
#include "platform/services/errors.h"
#include "search/trace.h"

namespace orn {
namespace {

using Total = std::uint16_t;

constexpr std::size_t kRecordHeaderSize = 2;
// The length byte counts the header as well, so an id can have at most 255 - 2 = 253 bytes.
constexpr std::size_t kMaxIdLength = 0xFF - kRecordHeaderSize;

struct Record {
  std::string_view id;
  std::uint32_t value = 0;
  const tfinfo* frequencies = nullptr;
};

// An id of 8 bytes takes 2 + 8 + 4 = 14 bytes, or 22 in a ranked list where addresses have 8
// bytes. The writer and the reader both rely on this sum.
std::size_t recordSize(std::size_t idLength, DocumentListKind kind) {
  const std::size_t addressSize = kind == DocumentListKind::Ranked ? sizeof(std::uintptr_t) : 0;
  return kRecordHeaderSize + idLength + sizeof(Record::value) + addressSize;
}

// Nothing when the bytes that are left don't hold a record.
std::optional<Record> readRecord(ByteReader& in, DocumentListKind kind) {
  const std::size_t length = in.rest().front();
  // A smaller length would make the subtraction below wrap round to a huge id length.
  if (length < kRecordHeaderSize) return std::nullopt;
  const std::size_t idLength = length - kRecordHeaderSize;
  // Nothing has been consumed so far, so after a refusal the reader still stands at the start of
  // the record.
  if (recordSize(idLength, kind) > in.remaining()) return std::nullopt;

  Record record;
  record.id = asText(in.bytes(length).subspan(kRecordHeaderSize));
  record.value = in.le<std::uint32_t>();
  if (kind == DocumentListKind::Ranked) {
    // The record carries the address and not the frequencies, so it has meaning only in the
    // process that wrote it and while that array exists.
    record.frequencies = std::bit_cast<const tfinfo*>(in.le<std::uintptr_t>());
  }
  return record;
}

}  // namespace

EngineOutputWriter::EngineOutputWriter(DocumentListKind kind)
    : kind_(kind), block_(sizeof(Total)) {}

bool EngineOutputWriter::add(std::string_view id, std::uint32_t value, const tfinfo* frequencies) {
  if (id.size() > kMaxIdLength) raise(Error::ValueTooLong);
  const std::size_t start = block_.size();
  const std::size_t end = start + recordSize(id.size(), kind_);
  // The total leaves out its own two bytes: a first record of 14 bytes ends at 16 and gives 14. If
  // the total would pass 65535, the result is false and the block stays as it was.
  const std::size_t total = end - sizeof(Total);
  if (total > std::numeric_limits<Total>::max()) return false;

  block_.resize(end);
  storeLE<Total>(block_, 0, total);
  ByteWriter out(ByteSpan(block_).subspan(start));
  out.byte(kRecordHeaderSize + id.size());
  out.byte(0);
  out.bytes(asBytes(id));
  out.le<std::uint32_t>(value);
  if (kind_ == DocumentListKind::Ranked) {
    out.le<std::uintptr_t>(std::bit_cast<std::uintptr_t>(frequencies));
  }
  return true;
}

template <typename MakeDocument>
void KOVFoundDocumentList::readRecords(ByteView& output, MakeDocument makeDocument) {
  if (output.size() < sizeof(Total)) return;
  const std::size_t total = loadLE<Total>(output, 0);
  output = output.subspan(sizeof(Total));

  // The total is cut to the bytes that are really there, so a block that was truncated is read as
  // far as it goes.
  ByteReader records(output.first(std::min(total, output.size())));
  while (!records.atEnd() && documentCount_ < maximum_) {
    if (const std::optional<Record> record = readRecord(records, kind_)) {
      documents_.push_back(makeDocument(*record));
      ++documentCount_;
    } else {
      // Without a usable length the next record cannot be found, so the rest of the block is
      // dropped, which also ends the loop.
      records.bytes(records.remaining());
    }
  }
  // The caller's view moves on by what was read, in addition to the total skipped above.
  output = output.subspan(records.position());
}

void KOVFoundDocumentList::readEngineOutput(ByteView& output) {
  SearchTrace trace(SearchClass::FoundDocumentList, "readEngineOutput");
  if (kind_ == DocumentListKind::Ranked) return readRankedEngineOutput(output);
  if (kind_ == DocumentListKind::FreeText) return readFreeTextEngineOutput(output);
  readRecords(output, [](const Record& record) {
    return std::make_unique<KOVBFoundDocument>(record.id, record.value);
  });
}

void KOVFoundDocumentList::readRankedEngineOutput(ByteView& output) {
  SearchTrace trace(SearchClass::FoundDocumentList, "readRankedEngineOutput");
  readRecords(output, [](const Record& record) {
    return std::make_unique<KOVBRankedDocument>(record.id, record.value, record.frequencies);
  });
}

void KOVFoundDocumentList::readFreeTextEngineOutput(ByteView& output) {
  SearchTrace trace(SearchClass::FoundDocumentList, "readFreeTextEngineOutput");
  readRecords(output, [](const Record& record) {
    // Only the low 8 bits of the value are kept, so 0x0164 becomes 0x64, which is 100.
    const auto firstByte = static_cast<std::uint8_t>(record.value);
    return std::make_unique<KOVFreeTextFoundDocument>(record.id, firstByte);
  });
}

void KOVFoundDocumentList::write(KOVBuffer& reply) const {
  SearchTrace trace(SearchClass::FoundDocumentList, "write");
  reply.startGroup(Item::FoundDocuments);
  for (const auto& document : documents_) document->write(reply);
  reply.endGroup(Item::FoundDocuments);
}

}  // namespace orn
