// The functions of the DIL, the dictionary of inflections.
#include "engine/datasets/dictionary_reader.h"
#include "engine/datasets/dictionary_writer.h"

namespace orn {
namespace {

// Works like the functions of the DIC, with the same pairs of operation and method, but looks up
// the DIL. Inflections take the place of the language items and go through the operations for the
// last items.
constexpr DataSetKind kDil = DataSetKind::Dil;

}  // namespace

std::uint16_t dilpword(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                       const DictWordArea& word) {
  return dictionaryWriter(ctl, name, kDil, DictOperation::WriteWord).putWord(rc, word);
}

std::uint16_t dilpsecr(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                       const DictSecondaryItem& item) {
  return dictionaryWriter(ctl, name, kDil, DictOperation::WriteSecondary).putSecondary(rc, item);
}

// The view brings its own length, so none is passed beside it, and the outcome is the return value
// alone.
int dilpinfl(SystemCtlBlk& ctl, DataSetName name, ByteView inflection) {
  return dictionaryWriter(ctl, name, kDil, DictOperation::WriteLastItems).putInflection(inflection);
}

std::uint16_t dilgword(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, bool& ended,
                       const WordRequest& request, DictWordArea& found) {
  return dictionaryReader(ctl, name, kDil, DictOperation::ReadWord)
      .getWord(rc, ended, request, found);
}

// The extent of the span is part of its type: the caller provides kMaxWordLength bytes whatever
// the inflection needs, and the length comes back separately.
int dilginfl(SystemCtlBlk& ctl, DataSetName name, std::uint16_t& length,
             std::span<std::uint8_t, kMaxWordLength> inflection) {
  return dictionaryReader(ctl, name, kDil, DictOperation::ReadLastItems)
      .getInflection(length, inflection);
}

}  // namespace orn
