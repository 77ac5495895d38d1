// An open DIC or DIL that is being written.
#pragma once

#include "engine/datasets/dictionary_control.h"

namespace orn {

class DictionaryWriter final : public DictCtl {
 public:
  explicit DictionaryWriter(const Opening& opening) : DictCtl(opening), record_(recordLength()) {}

  void putControl();
  std::uint16_t putWord(std::uint8_t& rc, const DictWordArea& area);
  std::uint16_t putSecondary(std::uint8_t& rc, const DictSecondaryItem& item);
  // Both return the number of items appended.
  int putLanguageItems(std::span<const std::uint16_t> items);
  int putInflection(ByteView inflection);

  bool hasPendingRecord() const override { return true; }

 private:
  [[noreturn]] void reject(std::string_view id, Where where = Where::current()) const;
  bool mayFollowCurrent(WordView word) const;
  ByteWriter addItem(dictionary::Group group, std::size_t size, std::size_t countStep = 1);
  dictionary::Key keyOfRecord();
  void finishRecord(dictionary::Group next, std::string_view failureId);
  void writePendingRecord(std::string_view failureId) override;

  Bytes record_;
  std::size_t used_ = dictionary::kStream;
  dictionary::Group group_ = dictionary::Group::None;  // of the record's last item
  std::size_t groupCount_ = 0;                         // the offset of that group's count
  dictionary::Key lastKey_{};                          // of the record last appended
  HeldWord current_;
  std::uint16_t lastSecondaryKey_ = 0;
};

// The call order lets a writing operation through only on a dictionary that is being written.
inline DictionaryWriter& dictionaryWriter(SystemCtlBlk& ctl, DataSetName name, DataSetKind kind,
                                          DictOperation operation,
                                          DataSet::Where where = DataSet::Where::current()) {
  return static_cast<DictionaryWriter&>(openDictionary(ctl, name, kind, operation, where));
}

}  // namespace orn
