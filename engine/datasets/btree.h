// The key file of a keyed data set: a B-tree from each record's key to its place in the data file.
//
// Keys are only appended, in ascending order, while the file is made, so the tree grows along its
// right edge. A node that can't be read or written, or that is damaged, is an abnormal end.
#pragma once

#include "code/eheaders/index_handler.h"

namespace orn {

struct BTreeHeader {
  std::uint32_t root;
  std::uint16_t capacity;
};

void btcreate(SystemCtlBlk& ctl, KOVDSARQ& request);
BTreeHeader btgethdr(SystemCtlBlk& ctl, KOVDSARQ& request);
void btputhdr(SystemCtlBlk& ctl, KOVDSARQ& request);

// Finds the record with the key, or else with the smallest greater one. 0 or `kNoRecord`.
int btsearch(SystemCtlBlk& ctl, KOVDSARQ& request, ByteView key, std::uint32_t& recordOffset);

// Whether a key leads to a record at that offset or beyond.
bool treeReaches(SystemCtlBlk& ctl, KOVDSARQ& request, std::uint32_t recordOffset);

// The key must be greater than the one before.
void btinsert(SystemCtlBlk& ctl, KOVDSARQ& request, ByteView key, std::uint32_t recordOffset);

}  // namespace orn
