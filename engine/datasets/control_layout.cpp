// Where the fields of a control record lie.
#include "engine/datasets/control_layout.h"

#include "engine/datasets/dictionary_format.h"

namespace orn {
namespace {

// Computes where the identity and the tagged fields of a control record lie, and writes or checks
// that identity. Offsets follow from the kind's stamp position, except for dictionaries, which
// have their own place for the identity, and for the kind's own fields, which come from a table.
constexpr std::string_view kFormatVersion = "V03R0101";

// Where records begin with a four-byte number, the stamp is at 6, the identity at 14 and the first
// field at 14 + 20 = 34.
constexpr struct {
  DataSetKind kind;
  int tag;
  std::size_t offset;
} kKindFields[] = {
    {DataSetKind::Dox, control::kDeletedPrimaryList.number, 34},
    {DataSetKind::Dox, control::kDeletedUpdateList.number, 38},
    {DataSetKind::Dox, control::kVacantList.number, 42},
    {DataSetKind::Dox, control::kHighestDocument.number, 46},
    {DataSetKind::Dox, control::kDocumentCount.number, 50},
    {DataSetKind::Dox, control::kSectionCount.number, 54},
    {DataSetKind::Dox, control::kDeletedCount.number, 58},
    {DataSetKind::Fix, control::kEntryLength.number, 34},
    {DataSetKind::Fix, control::kFixTable.number, 36},
    {DataSetKind::Dex, control::kKeySeparator.number, 160},
};

// The array starts uninitialised, so the three parts must fill it exactly: 8 + 8 + 4 = 20 bytes.
std::array<std::uint8_t, kIdentitySize> identityOf(const DataSet& dataSet) {
  std::array<std::uint8_t, kIdentitySize> identity;
  ByteWriter out(identity);
  out.bytes(asWritableBytes(dataSet.accessRecord().indexName));
  out.bytes(asBytes(kFormatVersion));
  out.bytes(asBytes(dataSet.name().view()));
  return identity;
}

}  // namespace

std::size_t identityOffsetOf(DataSetKind kind) {
  return isDictionary(kind) ? dictionary::kStream : stampOffsetOf(kind) + sizeof(IndexStamp);
}

void writeIdentity(const DataSet& dataSet, ByteSpan record) {
  storeBytes(record, identityOffsetOf(dataSet.kind()), identityOf(dataSet));
}

// Compares all 20 bytes, so a different index name, format version or data-set name each makes it
// false.
bool hasIdentityOf(const DataSet& dataSet, ByteView record) {
  return std::ranges::equal(slice(record, identityOffsetOf(dataSet.kind()), kIdentitySize),
                            identityOf(dataSet));
}

std::optional<std::size_t> controlFieldOffset(DataSetKind kind, int tag) {
  // The index name opens the identity, so both share one offset.
  if (tag == control::kIndexName.number) return identityOffsetOf(kind);
  if (tag == control::kStamp.number) return stampOffsetOf(kind);
  for (const auto& field : kKindFields) {
    if (field.kind == kind && field.tag == tag) return field.offset;
  }
  return std::nullopt;
}

}  // namespace orn
