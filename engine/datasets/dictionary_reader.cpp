// Reading a DIC or DIL.
#include "engine/datasets/dictionary_reader.h"

#include "engine/datasets/control_layout.h"

namespace orn {

using namespace dictionary;

namespace {

// Reads words from a dictionary in sequence or by search, holding one record at a time. A search
// picks the record by key and walks its words; the one found is copied, and the place is left just
// behind it. Secondaries, language items and inflections are then drawn from that place, going on
// into the next record where the word's groups are split. Reading the next word starts from the
// same place and skips whatever items were not fetched.
constexpr std::string_view kReadFailed = "DS04G";

bool isNext(WordMode mode) { return mode == WordMode::Next || mode == WordMode::NextStored; }
bool isStored(WordMode mode) {
  return mode == WordMode::NextStored || mode == WordMode::NotLowerStored;
}
bool isSearch(WordMode mode) {
  return mode == WordMode::Equal || mode == WordMode::NotLower || mode == WordMode::NotLowerStored;
}

// The words of a record begin alike, so it is the last byte that tells them apart soonest.
bool isSameWord(WordView a, WordView b) {
  // The sizes are compared first: a word in a record has a count above 0, so back() has a byte to
  // look at once they agree.
  return a.bytes.size() == b.bytes.size() && a.bytes.back() == b.bytes.back() &&
         a.isCompact == b.isCompact && std::ranges::equal(a.bytes, b.bytes);
}

}  // namespace

// Records

bool DictionaryReader::takeRecord(bool wasRead) {
  if (!wasRead) return false;
  if (const std::string_view id = stampMismatch(record()); !id.empty()) fail(id);
  // An offset between 1 and 31 would point into the header; 0 is allowed, for a record may hold
  // only items of an earlier word.
  if (record()[0] != kWordRecord || (firstWord() != 0 && firstWord() < kStream)) fail(kReadFailed);
  return true;
}

bool DictionaryReader::readRecordFor(const Key& key) {
  // The record held serves again for any key between the one it was read for and its own. Read for
  // C and keyed M, it answers a search for F, while B or P needs another read.
  if (readByKey_ && compareKeyTexts(*readByKey_, key) <= 0 && compareKeyTexts(key, record()) <= 0) {
    return true;
  }
  readByKey_.reset();
  if (!takeRecord(readByKey(key, record_.span(), kReadFailed))) return false;
  readByKey_ = key;
  return true;
}

bool DictionaryReader::readNextRecord() {
  // A record reached in sequence has no known lower bound, so it must not answer a later search by
  // key.
  readByKey_.reset();
  return takeRecord(readNext(record_.span(), kReadFailed));
}

ByteView DictionaryReader::readControl() {
  if (!readByKey(Key{}, record_.span(), "DS19B") || !stampMismatch(record()).empty()) fail("DS19B");
  if (!hasIdentityOf(*this, record())) fail("DS19A");
  standing_ = Standing::BeforeFirstWord;
  // Stands as if at the end of a last group, so that the first request for the next word skips
  // nothing and starts right behind the identity.
  offset_ = kStream + kIdentitySize;
  group_ = lastGroup();
  completed(DictOperation::ReadControl);
  return record();
}

// Groups and items

inline Group DictionaryReader::groupAfter(Group group) const {
  if (group == Group::Word) return Group::Secondary;
  return group == Group::Secondary ? lastGroup() : Group::Word;
}

inline std::size_t DictionaryReader::skipItems(Group group, std::size_t count,
                                               std::size_t offset) const {
  // Fixed sizes allow a jump: three secondaries at offset 100 end at 130. Inflections have to be
  // walked one by one, as each carries its own size.
  if (group == Group::Secondary) return offset + count * kSecondarySize;
  if (group == Group::Language) return offset + count * kLanguageSize;
  for (; count > 0; --count) {
    const std::size_t size = countAt(offset);
    if (size < kInflectionPrefixSize) throw BoundsError();
    offset += size;
  }
  return offset;
}

// From the end of a group to the next word or the end marker.
inline std::size_t DictionaryReader::skipGroupsAfter(Group group, std::size_t offset) const {
  const auto skip = [&](Group next) {
    const std::size_t count = countAt(offset);
    // A count of 0 is the end marker. The offset stays on it, so a second skip finds it again and
    // does nothing.
    if (count != 0) offset = skipItems(next, count, offset + kCountSize);
  };
  if (group == Group::Word) skip(Group::Secondary);
  if (group != lastGroup()) skip(lastGroup());
  return offset;
}

// At the end of a group: the type of the next, be it in this record or not.
Group DictionaryReader::upcomingGroup() {
  if (countAt(offset_) != 0) return groupAfter(group_);
  // The marker may name the same group, which then goes on in the next record, the group after it,
  // or None at the end of the dictionary.
  const auto marked = static_cast<Group>(countAt(offset_ + kCountSize));
  if (marked != group_ && marked != groupAfter(group_) && marked != Group::None) fail(kReadFailed);
  return marked;
}

// Goes to the current word's next item of that type. False when it has no more.
bool DictionaryReader::reachItem(Group wanted) {
  if (standing_ != Standing::OnWord) return false;
  // Secondaries stand before the last group, and the place never moves back within a word.
  if (wanted == Group::Secondary && group_ == lastGroup()) return false;
  while (group_ != wanted || itemsLeft_ == 0) {
    offset_ = skipItems(group_, std::exchange(itemsLeft_, 0), offset_);
    const Group next = upcomingGroup();
    // Secondaries may be passed on the way to the last group. Anything else unwanted ends the
    // search with the place still before it, where the next call can pick it up.
    if (next != Group::Secondary && next != wanted) return false;
    if (countAt(offset_) == 0) {
      if (!readNextRecord()) fail("DS04H");
      // Starts at the stream and not at the first word, because the record opens with the rest of
      // the current word.
      offset_ = kStream;
    }
    group_ = next;
    itemsLeft_ = countAt(offset_);
    offset_ += kCountSize;
    if (itemsLeft_ == 0) fail(kReadFailed);
  }
  return true;
}

ByteReader DictionaryReader::takeItem(std::size_t size) {
  const ByteView item = slice(record(), offset_, size);
  offset_ += size;
  --itemsLeft_;
  return ByteReader(item);
}

// Words

WordView DictionaryReader::checkedWord(std::uint8_t form, ByteView bytes) {
  const WordView word{bytes, WordForm{form} == WordForm::Compact};
  // A form byte that is neither of the two known values fails here, since form() yields only
  // those. The limit on the two-byte length lets placeWord expand into a fixed buffer.
  if (WordForm{form} != word.form() || word.length() > kMaxWordLength) fail(kReadFailed);
  return word;
}

void DictionaryReader::takeWord(std::size_t offset) {
  ByteReader in(record().subspan(offset));
  const std::size_t size = in.le<std::uint16_t>();
  const std::uint8_t form = in.byte();
  value_ = in.le<std::uint32_t>();
  // Copied, because fetching the word's items may replace the record.
  word_.assign(checkedWord(form, in.bytes(size)));
  standing_ = Standing::OnWord;
  offset_ = offset + in.position();
  group_ = Group::Word;
  itemsLeft_ = 0;
}

// Takes the first wanted word from `offset` on (0 for none in this record). It gives up behind a
// record whose key text is above `limit`.
template <typename Wanted>
bool DictionaryReader::walkWords(std::size_t offset, const Key* limit, Wanted wanted) {
  for (;;) {
    while (offset != 0 && countAt(offset) != 0) {
      const ByteView item = slice(record(), offset + kCountSize, kWordPrefixSize + countAt(offset));
      if (wanted(WordView{item.subspan(kWordPrefixSize), item[0] != 0})) {
        takeWord(offset);
        return true;
      }
      // Ends on the count of the next word or on the end marker, whose 0 stops the inner loop.
      offset = skipGroupsAfter(Group::Word, offset + kCountSize + item.size());
    }
    // Only a greater key text ends the walk. Words alike in their first 16 bytes share a key text,
    // so with an equal one the match may be in the next record.
    if (limit != nullptr && compareKeyTexts(record(), *limit) > 0) return false;
    if (!readNextRecord()) return false;
    offset = firstWord();
  }
}

bool DictionaryReader::findWord(const WordRequest& request) {
  // Set before the search, so that after a miss or a failure there is no current word to repeat or
  // go on from.
  standing_ = Standing::Nowhere;
  givesStoredForm_ = isStored(request.mode);
  if (isNext(request.mode)) {
    // If the word's groups run on into the next record, this stops at the end marker, and
    // walkWords resumes at that record's first word.
    const std::size_t next = skipGroupsAfter(group_, skipItems(group_, itemsLeft_, offset_));
    return walkWords(next, nullptr, [](WordView) { return true; });
  }

  const WordView given{request.word};
  const Key key = given.key();
  if (!readRecordFor(key)) return false;
  HeldWord compacted;
  compacted.assignCompacted(request.word);
  const WordView stored = compacted.view();
  if (request.mode == WordMode::Equal) {
    return walkWords(firstWord(), &key, [&](WordView word) { return isSameWord(word, stored); });
  }
  // Compact words compare faster, but compacting drops an odd last byte.
  const WordView lowest = stored.length() == given.length() ? stored : given;
  return walkWords(firstWord(), &key,
                   [&](WordView word) { return compareWords(word, lowest) >= 0; });
}

void DictionaryReader::checkRequest(const WordRequest& request) const {
  const WordMode mode = request.mode;
  bool isPossible =
      (isSearch(mode) || isNext(mode)) && (kind() == DataSetKind::Dic || !isStored(mode));
  if (request.same) {
    isPossible &= standing_ == Standing::OnWord;
  } else if (isNext(mode)) {
    isPossible &= standing_ != Standing::Nowhere;
  } else {
    // HeldWord has room for no more than this when the word is compacted.
    isPossible &= !request.word.empty() && request.word.size() <= HeldWord::kCapacity;
  }
  if (!isPossible) abend("DS001");
}

void DictionaryReader::placeWord(DictWordArea& found) const {
  if (found.size() < DictWordArea::sizeFor(0)) abend("DS006");
  const WordView word = word_.view();
  if (givesStoredForm_) return found.setWord(word.bytes, value_, word.form());
  std::array<std::uint8_t, kMaxWordLength> expanded;
  const auto [length, form] = word.expandInto(expanded);
  found.setWord(ByteView(expanded).first(length), value_, form);
}

// False when there are more than fit.
bool DictionaryReader::placeSecondaries(DictWordArea& found) {
  if (found.secondaryCapacity() == 0) abend("DS006");
  // Asking again once all secondaries have been taken ends abnormally too.
  if (!reachItem(Group::Secondary)) abend("DS001");
  do {
    // Tested after reachItem but before taking the item. With room for 2 of 3 secondaries the
    // third stays untaken, and a request for the same word goes on with it.
    if (found.secondaryCount() == found.secondaryCapacity()) return false;
    ByteReader in = takeItem(kSecondarySize);
    found.addSecondary({in.le<std::uint16_t>(), in.le<std::uint32_t>(), in.le<std::uint32_t>()});
  } while (reachItem(Group::Secondary));
  return true;
}

std::uint16_t DictionaryReader::getWord(std::uint8_t& rc, bool& ended, const WordRequest& request,
                                        DictWordArea& found) {
  checkRequest(request);
  // Counts even if the search fails; reachItem then finds no current word and yields no items.
  completed(DictOperation::ReadWord);
  ended = false;
  return serve(rc, kReadFailed, [&]() -> std::uint8_t {
    ended = !request.same && !findWord(request);
    if (ended) return kRcPartial;
    placeWord(found);
    return !request.secondaries || placeSecondaries(found) ? kRcDone : kRcPartial;
  });
}

int DictionaryReader::getLanguageItems(std::span<std::uint16_t> items) {
  completed(DictOperation::ReadLastItems);
  std::size_t placed = 0;
  std::uint8_t rc = kRcDone;
  serve(rc, kReadFailed, [&] {
    // A full span leaves the remaining items for the next call; 0 means there are no more, and -1
    // a failure.
    while (placed < items.size() && reachItem(Group::Language)) {
      items[placed++] = takeItem(kLanguageSize).le<std::uint16_t>();
    }
  });
  return rc == kRcDone ? static_cast<int>(placed) : -1;
}

int DictionaryReader::getInflection(std::uint16_t& length, ByteSpan inflection) {
  completed(DictOperation::ReadLastItems);
  int placed = 0;
  std::uint8_t rc = kRcDone;
  serve(rc, kReadFailed, [&] {
    if (!reachItem(Group::Inflection)) return;
    // The size at the start of an inflection includes its own two bytes, so they are taken along
    // and then passed over.
    ByteReader in = takeItem(countAt(offset_));
    in.bytes(kCountSize);
    const std::uint8_t form = in.byte();
    length = checkedWord(form, in.rest()).expandInto(inflection).first;
    placed = 1;
  });
  return rc == kRcDone ? placed : -1;
}

}  // namespace orn
