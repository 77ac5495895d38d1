// What every dictionary key has in common, whichever module made it.
#pragma once

#include <cstddef>
#include <string_view>

namespace orn {

// Keys are UTF-16 and ordered by their code units, as the dictionary orders its words.
constexpr std::size_t kLongestKey = 127;

// The list of this key has one position for each document: its length. So the lengths are merged
// and renumbered like any other list.
constexpr std::u16string_view kLengthsKey = u" ";

}  // namespace orn
