// A short notation for the items of a search request.
#pragma once

#include <string_view>

#include "platform/os/bytes.h"

namespace orn::test {

// The items that the words stand for: "most=10 ranked ccsid=100 lang=6011 arg{ text=cat }".
//
//   name          an item without a body
//   name=body     a number where the item takes one, else the text itself with '_' for a blank
//   name{  }      a group
//   #0005ABCDC1   literal bytes
//
// query_items.cpp lists the names.
Bytes queryItems(std::string_view words);

// The command data of a search of `index`, which may be "$$MSTR$$".
Bytes searchCommandData(std::string_view index, std::string_view words);

}  // namespace orn::test
