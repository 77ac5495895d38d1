// The lists of a generation, read from its data sets or written to them as a whole.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "modules/common/store/list_source.h"

namespace orn {

struct SystemCtlBlk;

// Gives a document its number in the new generation, or 0 to leave it out. It keeps the order of
// the documents of any one generation.
using NewNumber = std::function<std::uint32_t(std::uint32_t)>;

// Opens the generation's DIC, DOX and COX. Without `newNumber` the documents keep theirs.
std::unique_ptr<ListSource> readLists(SystemCtlBlk& ctl, char generation, NewNumber newNumber = {});

// Whether the key of an empty list is written all the same. `lastKept` is the key written last.
using KeepsEmptyList = std::function<bool(std::u16string_view key, std::u16string_view lastKept)>;

// Creates the generation's DIC and COX, and appends to its DOX, which must be open for writing.
void writeLists(SystemCtlBlk& ctl, char generation, ListSource& lists,
                const KeepsEmptyList& keepsEmptyList);

}  // namespace orn
