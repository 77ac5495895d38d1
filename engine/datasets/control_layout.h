// Where the fields of a control record lie.
//
// Behind the record's header (for an id map or a dictionary, one with an all-zero key) stands its
// identity: index name (8 bytes), format version (8), data-set name (4). The kind's fields follow.
#pragma once

#include "code/eheaders/control_record.h"
#include "engine/datasets/data_set.h"

namespace orn {

inline constexpr std::size_t kIdentitySize = 20;

std::size_t identityOffsetOf(DataSetKind kind);
void writeIdentity(const DataSet& dataSet, ByteSpan record);
bool hasIdentityOf(const DataSet& dataSet, ByteView record);

// Nothing when the kind has no field with that tag.
std::optional<std::size_t> controlFieldOffset(DataSetKind kind, int tag);

}  // namespace orn
