// The second dictionary of an inflection index: from a stem to the indexed words that have it.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace orn {

class IndexReader;
struct SystemCtlBlk;

// Makes the generation's DIL from its DIC. Finds all data sets closed, and leaves them so.
void writeInflections(SystemCtlBlk& ctl, char generation);

// The English stem of an indexed word.
std::u16string stemOf(std::u16string_view word);

std::set<std::u16string> wordsWithStem(IndexReader& index, std::u16string_view stem);

}  // namespace orn
