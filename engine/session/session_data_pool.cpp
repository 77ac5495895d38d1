// A pool of session data: its records in storage, and their way to the spill file and back.
#include "engine/session/session_data_pool.h"

#include <algorithm>

#include "code/eheaders/messages.h"
#include "code/eheaders/system_control_block.h"
#include "engine/session/pool_messages.h"

namespace orn {
namespace {

using namespace pool_message;

// A pool takes the class that agrees with its name behind the first three characters, or the first.
constexpr std::size_t kNamePrefixLength = 3;
// The columns after the name are slots per index block, dead records before compression, data
// block size and longest record. A data block must hold the longest record of its class, because
// `allocate` tries just once more after emptying it. No record length may exceed the limit of the
// spill file, 8292.
constexpr PoolClass kPoolClasses[] = {
    {"XXXSDMY*", 64, 25, 10240, 2048},   {"XXXSDD01", 32, 25, 16384, 8192},
    {"XXXSDQ01", 32, 25, 131072, 8192},  {"XXXSDR01", 32, 25, 65536, 8192},
    {"XXXSDW01", 32, 25, 131072, 8192},  {"XXXSDS01", 64, 25, 131072, 8292},
    {"XXXSDI01", 32, 25, 262144, 8192},  {"XXXSDJ01", 9, 9, 16384, 8192},
    {"XXXSDX01", 32, 25, 131072, 8192},  {"XXXSDY01", 32, 25, 131072, 8192},
    {"XXXSDZ01", 16, 25, 2048, 1024},    {"XXXSDCR ", 128, 25, 131072, 8192},
    {"XXXSDUP ", 128, 25, 131072, 8192}, {"XXXSDREO", 128, 50, 131072, 1024},
};

// Expects the name filled to eight characters: some rows end in a blank, and `substr` throws on a
// name shorter than the prefix.
const PoolClass& classOf(std::string_view pool) {
  for (const PoolClass& poolClass : kPoolClasses) {
    if (poolClass.name.substr(kNamePrefixLength) == pool.substr(kNamePrefixLength))
      return poolClass;
  }
  return kPoolClasses[0];
}

// The control record has the all-zero key, and so is the first record of the spill file.
//
//    0   2  length, 80          40  8  pool name
//   20  20  eye-catcher         64  1  state          66  2  longest record in the file
using ControlRecord = std::array<std::uint8_t, 80>;
constexpr SessionKey kControlKey{};
constexpr std::string_view kControlEyeCatcher = "*SESS.DATA-AUX.CNTL*";
constexpr std::size_t kControlName = 40;
constexpr std::size_t kControlState = 64;
constexpr std::size_t kControlLongest = 66;
constexpr std::uint8_t kStateOpen = 128;
constexpr std::uint8_t kStateWrittenOut = 64;

// Builds the record both for writing and for the comparison in `reloadSlots`. The unused bytes
// must therefore stay zero, or a kept file would no longer match.
ControlRecord controlRecord(std::string_view pool, std::uint8_t state, std::uint16_t longest) {
  ControlRecord record{};
  kControlKey.writeHeader(record);
  storeBytes(record, kSessionDataOffset, asBytes(kControlEyeCatcher));
  storeBytes(record, kControlName, asBytes(pool));
  record[kControlState] = state;
  storeLE<std::uint16_t>(record, kControlLongest, longest);
  return record;
}

}  // namespace

SessionDataPool::SessionDataPool(SystemCtlBlk& scb, std::string_view name, bool reload)
    : scb_(scb),
      name_(name),
      class_(classOf(name)),
      indexBlocks_(scb.storage, class_.slotsPerIndexBlock),
      data_(scb.storage, class_.dataBlockSize),
      file_(scb, name) {
  if (!indexBlocks_.addBlock()) abandon(scb_, kNoIndexBlock, name_);
  if (reload) reloadSlots();
  // After a reload this replaces the control record that came from the file. The spill that
  // follows puts the open state on disk at once, so a file whose pool was never closed is
  // recognised and dropped at the next reload.
  putControlRecord(kStateOpen, 0);
  if (reload) spill();
}

// A file that was not written out by a close of this pool is worth nothing.
void SessionDataPool::reloadSlots() {
  ControlRecord control{};
  const bool readable = file_.reopen(control);
  const auto longest = loadLE<std::uint16_t>(control, kControlLongest);
  // The longest length is taken from the file itself and so always agrees in this comparison; it
  // is checked on its own below. Every other byte must match, including the pool name and the
  // state.
  if (!readable || control != controlRecord(name_, kStateWrittenOut, longest))
    return file_.remove();
  if (longest > class_.longestRecord) abandon(scb_, kSpilledRecordTooLong, name_);

  try {
    file_.load([&](SpillFile::Offset offset, ByteView record) {
      const auto length = static_cast<std::uint16_t>(record.size());
      if (length > class_.longestRecord) abandon(scb_, kSpilledRecordTooLong, name_);
      // Only the place in the file is noted. The slot has no chunk, and `get` reads the record
      // when it is first asked for.
      const Slot slot{.length = length, .spilledLength = length, .spilledAt = offset};
      if (!slots_.emplace(SessionKey::of(record), slot).second) abandon(scb_, kDuplicateKey, name_);
      longestWritten_ = std::max(longestWritten_, length);
    });
  } catch (const std::bad_alloc&) {
    abandon(scb_, kNoIndexBlock, name_);
  }
}

void SessionDataPool::putControlRecord(std::uint8_t state, std::uint16_t longest) {
  if (put(kControlKey, controlRecord(name_, state, longest)).failed()) {
    abandon(scb_, kControlRecordNotStored, name_);
  }
}

ByteView SessionDataPool::get(const SessionKey& key, GetType type) {
  const auto found = type == GetType::AtOrAfter ? slots_.lower_bound(key) : slots_.find(key);
  if (found == slots_.end()) return {};

  Slot& slot = found->second;
  if (!slot.chunk) {
    // May spill and so empty the data block, which makes views returned earlier invalid. This slot
    // stays valid, because a spill erases no slots and map nodes do not move.
    const DataBlock::Offset chunk = allocate(slot.length);
    file_.read(slot.spilledAt, data_.bytes(chunk, slot.length));
    slot.chunk = chunk;
  }
  const ByteView record = data_.bytes(*slot.chunk, slot.length);
  if (type == GetType::ExactChecked && SessionKey::of(record) != key) {
    abandon(scb_, kKeyMismatch, name_);
  }
  ++counters_.gets;
  return record;
}

SessionDataResult SessionDataPool::put(const SessionKey& key, ByteView record) {
  Slot* slot = nullptr;
  try {
    slot = &slots_[key];
  } catch (const std::bad_alloc&) {
    return kNoSlot;
  }
  // A slot that the lookup has just created has length 0, which no stored record has.
  const bool replaces = slot->length != 0;
  if (!slot->chunk || !data_.resize(*slot->chunk, slot->length, record.size())) {
    // Has to precede `allocate`, which may spill: with no chunk and no change mark, this slot is
    // passed over and its old version is not written out. The place in the file is kept, so that
    // the new version can overwrite it later.
    dropChunk(*slot);
    slot->chunk = allocate(record.size());
  }
  slot->length = static_cast<std::uint16_t>(record.size());
  slot->changed = true;

  const ByteSpan stored = data_.bytes(*slot->chunk, slot->length);
  storeBytes(stored, 0, record);
  // Replaces the caller's header in the stored copy, so that the record carries its true length
  // and the stored form of its key.
  key.writeHeader(stored);
  ++counters_.puts;
  return replaces ? kReplaced : SessionDataResult{};
}

bool SessionDataPool::release(ByteView prefix) {
  SessionKey lowest;
  storeBytes(lowest.bytes, 0, prefix);
  // Filled up with zeros, the prefix is the lowest key that can match, and the matches follow it
  // without a gap. A prefix of zeros would start at the control record, so the search begins
  // behind it.
  auto next = lowest == kControlKey ? slots_.upper_bound(lowest) : slots_.lower_bound(lowest);

  const std::size_t before = slots_.size();
  while (next != slots_.end() && asText(next->first.bytes).starts_with(asText(prefix))) {
    Slot& slot = next->second;
    // The copy in the file must be marked dead too; otherwise a compression would meet a record
    // without a slot, and a reload would bring it back.
    if (slot.spilledLength != 0) file_.giveUp(slot.spilledAt, slot.spilledLength);
    dropChunk(slot);
    next = slots_.erase(next);
    ++counters_.releases;
  }
  return slots_.size() < before;
}

void SessionDataPool::close(bool writeOut) {
  if (writeOut) {
    std::uint16_t longest = longestWritten_;
    // Records that have not been spilled yet are missing from `longestWritten_`, so the slots are
    // searched as well. The control record must be complete before the spill, which writes it
    // along with the others.
    for (const auto& [key, slot] : slots_) longest = std::max(longest, slot.length);
    putControlRecord(kStateWrittenOut, longest);
    spill();
    if (file_.deadRecords() != 0) compress();
    file_.keep();
  } else {
    file_.remove();
  }
  if (scb_.isTracing()) traceCounters();
}

DataBlock::Offset SessionDataPool::allocate(std::size_t length) {
  try {
    if (const auto chunk = data_.take(length)) return *chunk;
    spill();
    // The block is empty now, so any length the class permits fits.
    return data_.take(length).value();
  } catch (const std::bad_alloc&) {
    abandon(scb_, kNoDataBlock, name_);
  }
}

void SessionDataPool::dropChunk(Slot& slot) {
  if (slot.chunk) data_.giveBack(*slot.chunk, slot.length);
  slot.chunk.reset();
  slot.changed = false;
}

void SessionDataPool::spill() {
  if (!file_.isOpen()) file_.create();
  // Goes in key order, so in a new file the control record, with the lowest key, lands at offset
  // 0, where `reopen` looks for it.
  for (auto& [key, slot] : slots_) {
    if (slot.changed) writeOut(slot);
    slot.chunk.reset();
  }
  file_.finishAppending();
  data_.clear();
  ++counters_.spills;
  // Comes last because compression needs the appended records in the file and their offsets in the
  // slots.
  if (file_.deadRecords() >= class_.deadRecordThreshold) compress();
}

void SessionDataPool::writeOut(Slot& slot) {
  const ByteView record = data_.bytes(*slot.chunk, slot.length);
  // A record that has grown moves to the end; otherwise it is rewritten in place and the rest
  // given up. Going from 100 bytes to 70 leaves 30 dead bytes behind it. A record never written
  // has spilled length 0 and so is appended.
  if (slot.length > slot.spilledLength) {
    if (slot.spilledLength != 0) file_.giveUp(slot.spilledAt, slot.spilledLength);
    slot.spilledAt = file_.append(record);
  } else {
    file_.rewrite(slot.spilledAt, record);
    const std::size_t tail = slot.spilledLength - slot.length;
    if (tail != 0) file_.giveUp(slot.spilledAt + slot.length, tail);
  }
  slot.spilledLength = slot.length;
  slot.changed = false;
  longestWritten_ = std::max(longestWritten_, slot.length);
}

void SessionDataPool::compress() {
  file_.compress([&](SpillFile::Offset offset, ByteView record) {
    const auto found = slots_.find(SessionKey::of(record));
    if (found == slots_.end()) abandon(scb_, kKeyMismatch, name_);
    found->second.spilledAt = offset;
  });
  ++counters_.compressions;
}

void SessionDataPool::traceCounters() const {
  std::string values;
  // The order has to match the names in the trace line below.
  for (const std::size_t value : std::initializer_list<std::size_t>{
           counters_.gets, counters_.puts, counters_.releases, counters_.spills,
           counters_.compressions, file_.deadRecords()}) {
    values += " " + std::to_string(value);
  }
  g_ctrace(scb_, kCounterNames.id, name_ + " GETC PUTC RELC CHPC COMC DRLC", TraceLevel::Note);
  g_ctrace(scb_, kCounterValues.id, name_ + values, TraceLevel::Note);
}

void pool_message::abandon(SystemCtlBlk& scb, const Row& row, std::string_view pool,
                           const std::source_location& location) {
  kovputMsg(scb, "KOVSD99", row.id, Severity{row.returnCode}, {MessageInsert::characters(pool)});
  g_abend_func(scb, "SD00A", row.id, location);
}

}  // namespace orn
