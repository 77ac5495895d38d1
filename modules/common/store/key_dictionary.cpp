// Reading and writing the entries of a dictionary.
#include "modules/common/store/key_dictionary.h"

#include "modules/common/store/data_set_calls.h"
#include "modules/common/store/keys.h"

namespace orn {
namespace {

// Keys are stored as big-endian two-byte units, so comparing the bytes orders them as comparing
// the units does. Each lookup goes through read(), which leaves the entry in found_ and its key in
// key_; list() decodes found_ and so needs a lookup that succeeded. KeyWriter::add() makes entries
// of the shape that read() checks for.
constexpr std::uint16_t kListItem = 1;
// A word must have a language item, though nothing reads it.
constexpr std::uint16_t kNoLanguage[] = {0};

}  // namespace

void toTwoByteForm(std::u16string_view key, Bytes& bytes) {
  bytes.resize(key.size() * 2);
  for (std::size_t i = 0; i < key.size(); ++i) storeBE<std::uint16_t>(bytes, i * 2, key[i]);
}

void fromTwoByteForm(ByteView bytes, std::u16string& key) {
  key.resize(bytes.size() / 2);
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = loadBE<std::uint16_t>(bytes, i * 2);
}

bool KeyReader::findFirstFrom(std::u16string_view key) {
  constexpr std::u16string_view kLowestKey(u"\0", 1);
  // An empty key would make an empty word, so the search starts from the one-unit key U+0000
  // instead.
  return read(WordMode::NotLower, key.empty() ? kLowestKey : key);
}

bool KeyReader::read(WordMode mode, std::u16string_view key) {
  toTwoByteForm(key.substr(0, kLongestKey), wanted_);
  std::uint8_t rc = 0;
  bool ended = false;
  dsagword(ctl_, name_, rc, ended, {.mode = mode, .word = wanted_, .secondaries = true}, found_);
  checkRead(rc, name_);
  if (ended) return false;
  // list() takes item 0, so a word with none or several stops here.
  if (found_.secondaryCount() != 1) raiseDamaged(name_);
  fromTwoByteForm(found_.word(), key_);
  return true;
}

StoredList KeyReader::list() const {
  const DictSecondaryItem item = found_.secondary(0);
  return {name_.generation(), item.first, item.second};
}

void KeyWriter::add(std::u16string_view key, const StoredList& list) {
  toTwoByteForm(key, word_);
  area_.setWord(word_, 0);
  std::uint8_t rc = 0;
  checkWritten(dsapword(ctl_, name_, rc, area_), name_);
  checkWritten(dsapsecr(ctl_, name_, rc, {kListItem, list.position, list.documents}), name_);
  if (dsaplang(ctl_, name_, kNoLanguage) != 1) raise(Error::FileWrite, name_);
}

}  // namespace orn
