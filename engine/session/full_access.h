// The part of "ACCS" that makes an index ready to be searched.
#pragma once

#include <string_view>

namespace orn {

struct SystemCtlBlk;

inline constexpr std::string_view kAccessModule = "KOVAC00";

// Opens the data sets of the access record's generations for reading, checks that they belong
// together, and builds the document bitmaps. `dataSets` is that of a KOVAccessMode. False after a
// message has been issued; what was opened and built is then the caller's to release.
bool accessFully(SystemCtlBlk& scb, char dataSets);

}  // namespace orn
