// The functions of the DIC, the dictionary of words.
#include "engine/datasets/dictionary_reader.h"
#include "engine/datasets/dictionary_writer.h"

namespace orn {
namespace {

// Each function looks up the reader or writer of the DIC and forwards its arguments to one method
// of it. The lookup is told the operation, which has to match the method called on the result, as
// WriteWord goes with putWord.
constexpr DataSetKind kDic = DataSetKind::Dic;

}  // namespace

std::uint16_t dsapword(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                       const DictWordArea& word) {
  return dictionaryWriter(ctl, name, kDic, DictOperation::WriteWord).putWord(rc, word);
}

std::uint16_t dsapsecr(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                       const DictSecondaryItem& item) {
  return dictionaryWriter(ctl, name, kDic, DictOperation::WriteSecondary).putSecondary(rc, item);
}

// There is no rc parameter here, nor in dsaglang: the outcome reaches the caller through the
// return value alone.
int dsaplang(SystemCtlBlk& ctl, DataSetName name, std::span<const std::uint16_t> items) {
  return dictionaryWriter(ctl, name, kDic, DictOperation::WriteLastItems).putLanguageItems(items);
}

std::uint16_t dsagword(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, bool& ended,
                       const WordRequest& request, DictWordArea& found) {
  return dictionaryReader(ctl, name, kDic, DictOperation::ReadWord)
      .getWord(rc, ended, request, found);
}

// The caller's span sets how many items there is room for.
int dsaglang(SystemCtlBlk& ctl, DataSetName name, std::span<std::uint16_t> items) {
  return dictionaryReader(ctl, name, kDic, DictOperation::ReadLastItems).getLanguageItems(items);
}

}  // namespace orn
