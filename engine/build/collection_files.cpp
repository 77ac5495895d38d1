// Writes and reads the records of a collection's work files.
#include "code/eheaders/collection_files.h"

namespace orn {
namespace {

// Turns the records of the work files into bytes and back. Number records hold their number
// big-endian at a chosen offset; document records have a ten-byte head, read little-endian, and
// then the id. Both readers fetch the fixed part through readRecordStart and return nothing at the
// end as well as on failure, so a caller has to ask the file's fail state which it was.
constexpr std::size_t kMarkOffset = 8;
constexpr std::size_t kBlanksOffset = 9;
constexpr std::size_t kDocumentHeadLength = 10;
constexpr std::size_t kLengthFieldSize = 2;

// False at the end of the file, and when it fails or ends inside the record.
bool readRecordStart(KOVFstream& file, ByteSpan start) {
  const std::size_t count = file.readSome(start);
  // Reading 0 bytes is a plain end, but 6 of 10 is a broken record.
  if (count != 0 && count != start.size()) file.setFail();
  return count != 0 && !file.fail();
}

}  // namespace

void CollectionFile::writeHeader(KOVFstream& file) const {
  std::string header(name);
  // Blanks follow the zero byte, and resize cuts a name that is too long, so skipHeader can rely
  // on headerLength alone.
  header += '\0';
  header.resize(headerLength, ' ');
  file.putBytes(asBytes(header));
}

void CollectionFile::skipHeader(KOVFstream& file) const {
  Bytes header(headerLength);
  file.getBytes(header);
}

void NumberFile::write(KOVFstream& file, std::uint32_t number) const {
  std::array<std::uint8_t, kRecordLength> record{};
  storeBE<std::uint32_t>(record, numberOffset, number);
  record[kMarkOffset] = mark;
  storeBytes(record, kBlanksOffset, asBytes("    "));
  file.putBytes(record);
}

std::optional<NumberFile::Record> NumberFile::read(KOVFstream& file) const {
  std::array<std::uint8_t, kRecordLength> record;
  if (!readRecordStart(file, record)) return std::nullopt;
  // Another mark does not end the reading; it only makes the second field false.
  return Record{loadBE<std::uint32_t>(record, numberOffset), record[kMarkOffset] == mark};
}

void DocumentFile::write(KOVFstream& file, const IdMapEntry& document) {
  file.put(document.number);
  file.put(document.attribute);
  // The length counts its own two bytes: an id of 5 bytes is stored as 7.
  file.put(static_cast<std::uint16_t>(kLengthFieldSize + document.id.size()));
  file.putBytes(asBytes(document.id));
}

std::optional<IdMapEntry> DocumentFile::read(KOVFstream& file, IdStorage& id) {
  std::array<std::uint8_t, kDocumentHeadLength> head;
  if (!readRecordStart(file, head)) return std::nullopt;

  ByteReader fields(head);
  const auto number = fields.le<std::uint32_t>();
  const auto words = fields.le<std::uint32_t>();
  const std::size_t length = fields.le<std::uint16_t>();
  if (length < kLengthFieldSize || length - kLengthFieldSize > id.size()) {
    file.setFail();
    return std::nullopt;
  }

  const ByteSpan idBytes = asWritableBytes(id).first(length - kLengthFieldSize);
  file.getBytes(idBytes);
  if (file.fail()) return std::nullopt;
  return IdMapEntry{number, asText(idBytes), words};
}

}  // namespace orn
