// Writing a DIC or DIL.
#include "engine/datasets/dictionary_writer.h"

#include "engine/datasets/control_layout.h"

namespace orn {

using namespace dictionary;

namespace {

// Builds dictionary records in a buffer and appends each once it is known what follows it. The put
// calls check an item's order and form, then get its bytes from addItem, which opens groups, keeps
// their counts and finishes a record that has no room left. The current word supplies the record's
// key, and the next group its end marker, so the last record waits for writePendingRecord.
constexpr std::string_view kAppendFailed = "DS04C";

}  // namespace

// The fault lies with the caller's item, so the trace doesn't name the data set.
void DictionaryWriter::reject(std::string_view id, Where where) const {
  g_ctrace(ctl(), id, {}, TraceLevel::Error, where);
  throw CallFailed();
}

// The record is appended when the first word or the close says what its end marker is.
void DictionaryWriter::putControl() {
  writeIdentity(*this, record_);
  used_ += kIdentitySize;
  completed(DictOperation::WriteControl);
}

bool DictionaryWriter::mayFollowCurrent(WordView word) const {
  // In a DIL a word may follow a longer one that begins with it, as AB after ABC; in a DIC that is
  // refused. Equal words pass in both.
  if (kind() == DataSetKind::Dil) return compareBeginnings(current_.view(), word) <= 0;
  return compareWords(current_.view(), word) <= 0;
}

std::uint16_t DictionaryWriter::putWord(std::uint8_t& rc, const DictWordArea& area) {
  return serve(rc, kAppendFailed, [&] {
    WordView word{area.word(), kind() == DataSetKind::Dic && area.form() == WordForm::Compact};
    if (word.length() == 0 || word.length() > kMaxWordLength) reject("DS04A");
    HeldWord compacted;
    if (!word.isCompact) {
      compacted.assignCompacted(word.bytes);
      word = compacted.view();
    }
    // Checked before addItem, so a refused word leaves the record unchanged.
    if (!mayFollowCurrent(word)) reject("DS04B");

    ByteWriter out = addItem(Group::Word, kWordPrefixSize + word.bytes.size(), word.bytes.size());
    out.byte(static_cast<std::uint8_t>(word.form()));
    out.le<std::uint32_t>(area.value());
    out.bytes(word.bytes);
    // Must come after addItem, which may finish the previous record and takes its key from the
    // word before this one.
    current_.assign(word);
    lastSecondaryKey_ = 0;
    completed(DictOperation::WriteWord);
  });
}

std::uint16_t DictionaryWriter::putSecondary(std::uint8_t& rc, const DictSecondaryItem& item) {
  return serve(rc, kAppendFailed, [&] {
    // Keys rise strictly within a word and start above 0: 3 then 5 passes, 3 then 3 does not.
    if (item.key <= lastSecondaryKey_) reject("DS04F");
    ByteWriter out = addItem(Group::Secondary, kSecondarySize);
    out.le<std::uint16_t>(item.key);
    out.le<std::uint32_t>(item.first);
    out.le<std::uint32_t>(item.second);
    lastSecondaryKey_ = item.key;
    completed(DictOperation::WriteSecondary);
  });
}

int DictionaryWriter::putLanguageItems(std::span<const std::uint16_t> items) {
  int appended = 0;
  std::uint8_t rc = kRcDone;
  serve(rc, kAppendFailed, [&] {
    for (const std::uint16_t item : items) {
      addItem(Group::Language, kLanguageSize).le<std::uint16_t>(item);
      // Noted for each item, so an empty span completes nothing and the next word is still
      // refused.
      completed(DictOperation::WriteLastItems);
      ++appended;
    }
  });
  return appended;
}

int DictionaryWriter::putInflection(ByteView inflection) {
  std::uint8_t rc = kRcDone;
  serve(rc, kAppendFailed, [&] {
    if (inflection.size() > kMaxWordLength) reject("DS04A");
    HeldWord compacted;
    compacted.assignCompacted(inflection);
    const WordView word = compacted.view();

    // The stored size counts itself and the form: 5 bytes of word make 8.
    const std::size_t size = kInflectionPrefixSize + word.bytes.size();
    ByteWriter out = addItem(Group::Inflection, size);
    out.le<std::uint16_t>(size);
    out.byte(static_cast<std::uint8_t>(word.form()));
    out.bytes(word.bytes);
    completed(DictOperation::WriteLastItems);
  });
  return rc == kRcDone ? 1 : 0;
}

// Counts an item into its group, and returns the bytes for it.
ByteWriter DictionaryWriter::addItem(Group group, std::size_t size, std::size_t countStep) {
  // Room for the end marker is always kept back. A secondary needs 14 bytes in an open group and
  // 16 if it opens one.
  const std::size_t needed = size + (group == group_ ? 0 : kCountSize) + kEndMarkerSize;
  // The first item also closes the control record, so words start in a record of their own.
  if (recordCount() == 0 || used_ + needed > record_.size()) finishRecord(group, kAppendFailed);

  if (group != group_) {
    // Set only once per record; it stays 0 if no word begins there.
    if (group == Group::Word && loadLE<std::uint32_t>(record_, kFirstWord) == 0) {
      storeLE<std::uint32_t>(record_, kFirstWord, used_);
    }
    group_ = group;
    groupCount_ = used_;
    used_ += kCountSize;
  }
  storeLE<std::uint16_t>(record_, groupCount_,
                         loadLE<std::uint16_t>(record_, groupCount_) + countStep);
  const ByteSpan item = slice(ByteSpan(record_), used_, size);
  used_ += size;
  return ByteWriter(item);
}

Key DictionaryWriter::keyOfRecord() {
  if (recordCount() == 0) return {};  // the control record
  Key key = current_.view().key();
  if (compareKeyTexts(key, lastKey_) == 0) {
    // A word spread over three records gives them the sequence numbers 0, 1 and 2; after 255 there
    // is no further key.
    if (lastKey_[kSequence] == 0xFF) fail("DS04D");
    key[kSequence] = lastKey_[kSequence] + 1;
  }
  return key;
}

void DictionaryWriter::finishRecord(Group next, std::string_view failureId) {
  lastKey_ = keyOfRecord();
  storeBytes(record_, 0, lastKey_);
  writeHeader(record_);
  // Only the type is written, as the marker's count is still 0 from clearing the buffer.
  storeLE<std::uint16_t>(record_, used_ + kCountSize, static_cast<std::uint16_t>(next));
  append(record_, failureId);

  // New groups count up from 0, and the first-word offset has to read as none.
  std::ranges::fill(record_, 0);
  used_ = kStream;
  group_ = Group::None;
}

void DictionaryWriter::writePendingRecord(std::string_view failureId) {
  finishRecord(Group::None, failureId);
}

}  // namespace orn
