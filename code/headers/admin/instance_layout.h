// Making a new instance.
#pragma once

#include "platform/services/values.h"

namespace orn {

// In the instance directory; the programs of the instance write their output there.
inline constexpr char kLogFileName[] = "orn.log";
// In the instance directory: the homes of the indexes whose directories the client chose.
inline constexpr char kIndexesDirectory[] = "indexes/";

// Gives the directory, which is made if need be, what an instance starts from:
//
//   ornsrv.ini     the settings
//   ornmastr.dat   an empty catalog
//   orndocin.dat   the indexing rules that every new index starts with
//   ornmodel.ini   the document models, with one example
//   work/          the instance's work files
//   resources/     linguistic resources, such as thesauri
//
// The directory is closed to other users, and one that another user owns is refused with 1007.
// Files that exist are kept, so this can be repeated and completes an attempt that was cut short.
// Returns false when the directory was an instance already. Raises 116 for a path that a settings
// file cannot hold, and 1003 or 1007.
bool layOutInstance(const KOVLocation& directory);

}  // namespace orn
