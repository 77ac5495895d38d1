// An open DIC or DIL that is being read.
#pragma once

#include "engine/datasets/dictionary_control.h"

namespace orn {

class DictionaryReader final : public DictCtl {
 public:
  explicit DictionaryReader(const Opening& opening) : DictCtl(opening), record_(recordLength()) {}

  // Returns the control record, and stands before the first word.
  ByteView readControl();
  std::uint16_t getWord(std::uint8_t& rc, bool& ended, const WordRequest& request,
                        DictWordArea& found);
  // Both return the number of items placed, or -1.
  int getLanguageItems(std::span<std::uint16_t> items);
  int getInflection(std::uint16_t& length, ByteSpan inflection);

 private:
  enum class Standing { Nowhere, BeforeFirstWord, OnWord };

  void checkRequest(const WordRequest& request) const;
  bool findWord(const WordRequest& request);
  bool readRecordFor(const dictionary::Key& key);
  bool readNextRecord();
  bool takeRecord(bool wasRead);
  template <typename Wanted>
  bool walkWords(std::size_t offset, const dictionary::Key* limit, Wanted wanted);
  void takeWord(std::size_t offset);
  void placeWord(DictWordArea& found) const;
  bool placeSecondaries(DictWordArea& found);

  ByteView record() const { return record_.span(); }
  std::size_t countAt(std::size_t offset) const { return loadLE<std::uint16_t>(record(), offset); }
  std::size_t firstWord() const { return loadLE<std::uint32_t>(record(), dictionary::kFirstWord); }
  WordView checkedWord(std::uint8_t form, ByteView bytes);
  dictionary::Group groupAfter(dictionary::Group group) const;
  std::size_t skipItems(dictionary::Group group, std::size_t count, std::size_t offset) const;
  std::size_t skipGroupsAfter(dictionary::Group group, std::size_t offset) const;
  dictionary::Group upcomingGroup();
  bool reachItem(dictionary::Group wanted);
  ByteReader takeItem(std::size_t size);

  RawBytes record_;
  std::optional<dictionary::Key> readByKey_;  // the key for which the record held was read

  Standing standing_ = Standing::Nowhere;
  HeldWord word_;
  std::uint32_t value_ = 0;
  bool givesStoredForm_ = false;

  // The place in the record: before the last `itemsLeft_` items of a group.
  std::size_t offset_ = 0;
  dictionary::Group group_ = dictionary::Group::None;
  std::size_t itemsLeft_ = 0;
};

// The call order lets these operations through only on a dictionary that is being read.
inline DictionaryReader& dictionaryReader(SystemCtlBlk& ctl, DataSetName name, DataSetKind kind,
                                          DictOperation operation,
                                          DataSet::Where where = DataSet::Where::current()) {
  return static_cast<DictionaryReader&>(openDictionary(ctl, name, kind, operation, where));
}

}  // namespace orn
