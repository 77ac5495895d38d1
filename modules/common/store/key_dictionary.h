// The dictionary of a generation as the modules use it: from a key to its list.
//
// A key is a word of DIC with one secondary item, which holds the position of its document list in
// DOX and the number of documents in it. The value of each span of that list is the position of
// the span's occurrence list in COX.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "code/eheaders/dictionary.h"
#include "code/eheaders/list_access.h"

namespace orn {

struct StoredList {
  char generation = 0;
  ListPosition position = kNoList;
  std::uint32_t documents = 0;  // deleted ones included
};

// Between keys and the two-byte form in which the dictionaries take and give words.
void toTwoByteForm(std::u16string_view key, Bytes& bytes);
void fromTwoByteForm(ByteView bytes, std::u16string& key);

// Reads a DIC that is open. It has one current entry, so use one reader for it at a time.
class KeyReader {
 public:
  KeyReader(SystemCtlBlk& ctl, char generation) : ctl_(ctl), name_(generation, "DIC") {}

  // Each moves to an entry, or answers false; next() must not follow that.
  bool find(std::u16string_view key) { return read(WordMode::Equal, key); }
  bool findFirstFrom(std::u16string_view key);
  bool next() { return read(WordMode::Next, {}); }

  const std::u16string& key() const { return key_; }
  StoredList list() const;

 private:
  bool read(WordMode mode, std::u16string_view key);

  SystemCtlBlk& ctl_;
  DataSetName name_;
  Bytes wanted_;
  OwnedArea<DictWordArea> found_;
  std::u16string key_;
};

// Fills a DIC that was just created. Keys come in ascending order.
class KeyWriter {
 public:
  KeyWriter(SystemCtlBlk& ctl, char generation) : ctl_(ctl), name_(generation, "DIC") {}

  void add(std::u16string_view key, const StoredList& list);

 private:
  SystemCtlBlk& ctl_;
  DataSetName name_;
  Bytes word_;
  OwnedArea<DictWordArea> area_;
};

}  // namespace orn
