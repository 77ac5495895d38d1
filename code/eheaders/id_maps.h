// The document-id maps: DEX from external id to document number, DIX the other way.
#pragma once

#include <optional>

#include "code/eheaders/data_sets.h"
#include "code/eheaders/id_map_buffer.h"

namespace orn {

// The order of a DEX: unsigned bytes, then the shorter first. With a separator other than 0, only
// the key part of an id counts, which is what stands before its first separator.
inline std::string_view idKeyPart(std::string_view id, char separator) {
  return separator == 0 ? id : id.substr(0, id.find(separator));
}
inline int compareIds(std::string_view a, std::string_view b) { return a.compare(b); }
inline int compareIdKeyParts(std::string_view a, std::string_view b, char separator) {
  return compareIds(idKeyPart(a, separator), idKeyPart(b, separator));
}

// Appends ids in ascending order, each with its number. An id out of order, longer than
// `kMaxIdLength` or not of the access record's fixed length fails the call.
std::uint16_t dsapexin(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, const DexBuffer& ids);

enum class IdOrder : char { Any = 'N', Ascending = 'Y' };

// Without `after`, looks up the ids of the buffer and sets their numbers, 0 for an unknown id. In
// "XDEX" the update generation has the first word.
//
// With `after`, browses one generation: fills the buffer with the entries that follow that id (all
// follow the empty one), which may lie in the buffer itself. Once a call has run into the end of
// the map, browsing gives nothing until a lookup has stayed within it; one of no ids will do.
std::uint16_t dsagexin(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                       std::optional<std::string_view> after, DexBuffer& ids, IdOrder order);

// Appends documents in ascending order of their numbers, which start at 1.
std::uint16_t dsapinex(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                       const DixBuffer& documents);

// Without `after`, looks up the numbers of the buffer and gives each its entry, an empty id for an
// unknown number. It stops at the entry that doesn't fit, and `count()` tells how far it got.
//
// With `after`, browses one generation: fills the buffer with the entries above that number.
//
// A generation whose highest number a call has passed counts as ended, and yields nothing until a
// call with `requestReset` in force. So numbers are asked for in ascending order, after a reset.
std::uint16_t dsaginex(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                       std::optional<std::uint32_t> after, DixBuffer& documents);

}  // namespace orn
