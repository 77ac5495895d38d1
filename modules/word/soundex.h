// The classic four-character Soundex code.
#pragma once

#include <string>
#include <string_view>

namespace orn {

// Such as "R163" for "Robert". Only the letters A to Z count, in either case, and a word that does
// not begin with one has no code: the result is empty.
std::string soundex(std::u16string_view word);

}  // namespace orn
