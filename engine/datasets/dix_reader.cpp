// dsaginex: looks up and browses document numbers.
#include "engine/datasets/dix_reader.h"

#include <limits>

#include "code/eheaders/id_maps.h"

namespace orn {
namespace {

// Serves one request on the document number map: a reset, a browse that lists the entries after a
// number, or a lookup that answers the numbers in the caller's buffer. Browsing and lookups both
// move through the map with seek(), which holds one record and reads by key only when that record
// cannot settle the question. Lookups also note where the entries of records with ids of varying
// length lie, so that later ones can read a short stretch instead. Once hasEnded_ is set, find()
// and browse() yield nothing until reset().
constexpr std::string_view kReadFailed = "DS33A";

using Generations = MapGenerations<DixReader>;

void traceFullBuffer(SystemCtlBlk& ctl, std::string_view id, std::uint32_t number) {
  std::array<std::uint8_t, sizeof(number)> slot;
  storeLE<std::uint32_t>(slot, 0, number);
  g_ctrace(ctl, id, asText(slot), TraceLevel::Note);
}

// Of ids of any length.
IdMapEntry entryAtOffset(ByteView entries, std::size_t offset, std::uint32_t number) {
  // The stored length counts its own field and the id, but not the attribute. With a two-byte
  // field, a length of 10 means 8 bytes of id, and the attribute starts 10 bytes into the entry.
  const std::size_t length = loadLE<std::uint16_t>(entries, offset);
  const ByteView id = slice(entries, offset + map::kLengthSize, length - map::kLengthSize);
  checkBounds(kMaxIdLength, 0, id.size());
  return {number, asText(id), loadLE<std::uint32_t>(entries, offset + length)};
}

// The newer map is asked first, so its entry hides the one in the main map. A number that neither
// has still takes up an empty answer, which keeps answers and numbers in step.
void lookUp(const Generations& maps, DixBuffer& documents) {
  documents.beginAnswers();
  std::size_t answered = 0;
  for (; answered < documents.count(); ++answered) {
    const std::uint32_t number = documents.number(answered);
    std::optional<IdMapEntry> found;
    if (maps.newer != nullptr) found = maps.newer->find(number);
    if (!found) found = maps.main->find(number);

    const IdMapEntry entry = found.value_or(IdMapEntry());
    if (!documents.addAnswer(entry.id, entry.attribute)) {
      traceFullBuffer(maps.main->ctl(), "DS33B", number);
      break;
    }
  }
  documents.endAnswers(answered);
}

}  // namespace

// False at the end of the map.
bool DixReader::takeRecord(bool wasRead) {
  const ByteView record = record_.span();
  // The read has already replaced the bytes in record_, so the old view must go before anything
  // below can return or fail.
  view_ = {};
  if (wasRead) checkStamp(record);
  // A first word above kMapRecord belongs to what lies behind the map and ends it like a missing
  // record. A lower one is a failure.
  hasEnded_ = !wasRead || loadLE<std::uint32_t>(record, 0) > map::kMapRecord;
  if (hasEnded_) return false;
  if (record[0] != map::kMapRecord) fail(kReadFailed);
  view_ = MapRecordView(record, kKind);
  coveredFrom_ = view_.number(0);
  walkedIndex_ = 0;
  walkedOffset_ = 0;
  return true;
}

// Tests the upper end only; seek() compares the lower end with coveredFrom_. The count test keeps
// an empty record from being asked for its last number.
bool DixReader::recordReaches(std::uint32_t number) const {
  return view_.count() != 0 && number <= view_.number(view_.count() - 1);
}

// Brings in the record with the first number that is not lower, and returns that entry's index.
std::optional<std::size_t> DixReader::seek(std::uint32_t number) {
  if (hasEnded_) return std::nullopt;
  if (!recordReaches(number) || number < coveredFrom_) {
    bool hasRecord = takeRecord(readByKey(dixKeyFor(number), record_.span(), kReadFailed));
    while (hasRecord && !recordReaches(number)) {
      hasRecord = takeRecord(readNext(record_.span(), kReadFailed));
    }
    if (!hasRecord) return std::nullopt;
    // The gap before the record is known to be empty. If seeking 50 brought in a record of 70 to
    // 90, a later seek for 60 reads nothing and lands on 70.
    coveredFrom_ = std::min(coveredFrom_, number);
  }
  // The last number is known to reach, so it need not be compared: it is the answer when all
  // others are lower.
  return firstNotBelow(0, view_.count() - 1,
                       [&](std::size_t index) { return view_.number(index) < number; });
}

IdMapEntry DixReader::entryAt(std::size_t index) {
  const ByteView entries = view_.entries();
  if (const auto idSize = fixedIdSize(accessRecord().fixedIdLength)) {
    if (*idSize > kMaxIdLength) fail(kReadFailed);
    const std::size_t offset = index * (*idSize + map::kAttributeSize);
    return {view_.number(index), asText(slice(entries, offset, *idSize)),
            loadLE<std::uint32_t>(entries, offset + *idSize)};
  }
  // Going forward resumes from the entry reached last, so a browse walks each record once. Going
  // back has to start over from the first entry.
  walkedOffset_ = index >= walkedIndex_
                      ? skipDixEntries(entries, walkedOffset_, index - walkedIndex_)
                      : skipDixEntries(entries, 0, index);
  walkedIndex_ = index;
  return entryAtOffset(entries, walkedOffset_, view_.number(index));
}

std::optional<IdMapEntry> DixReader::find(std::uint32_t number) {
  if (hasEnded_) return std::nullopt;
  if (const auto stretch = stretches_.find(number)) return entryIn(*stretch, number);

  const std::optional<std::size_t> index = seek(number);
  // seek() may stop at a higher number, which for a lookup means that there is no entry.
  if (!index || view_.number(*index) != number) return std::nullopt;
  if (!fixedIdSize(accessRecord().fixedIdLength)) stretches_.addRecord(view_, recordPosition());
  return entryAt(*index);
}

IdMapEntry DixReader::entryIn(const DixStretches::Stretch& stretch, std::uint32_t number) {
  const ByteView entries = bytesOf(stretch);
  // Numbers in a stretch are consecutive, so their difference is the count of entries to skip: 103
  // in a stretch from 100 skips three.
  return entryAtOffset(entries, skipDixEntries(entries, 0, number - stretch.firstNumber), number);
}

ByteView DixReader::bytesOf(const DixStretches::Stretch& stretch) {
  // Some 300 stretches of the usual ids. Those that come later are read each time: keeping them
  // in place of others would cost more than it saves when a large map is asked at random.
  constexpr std::size_t kMostKeptBytes = 256 * 1024;
  if (const auto kept = keptStretches_.find(stretch.position); kept != keptStretches_.end()) {
    return kept->second;
  }
  if (keptBytes_ + stretch.size > kMostKeptBytes) {
    if (stretch.position != stretchPosition_ || stretch_.size() != stretch.size) {
      // Forgotten before the buffer is overwritten, so that a read that fails cannot leave new
      // bytes under the old position.
      stretchPosition_ = 0;
      stretch_.resize(stretch.size);
      readAgain(stretch.position, stretch_, kReadFailed);
      stretchPosition_ = stretch.position;
    }
    return stretch_;
  }
  Bytes bytes(stretch.size);
  readAgain(stretch.position, bytes, kReadFailed);
  keptBytes_ += bytes.size();
  // Elements of an unordered_map stay in place when it grows, so a view of kept bytes outlives
  // later insertions.
  return keptStretches_.emplace(stretch.position, std::move(bytes)).first->second;
}

void DixReader::browse(std::uint32_t after, DixBuffer& documents) {
  // Adding 1 to the highest number would wrap to 0 and start the browse afresh; the flag makes
  // seek() give up at once.
  if (after == std::numeric_limits<std::uint32_t>::max()) hasEnded_ = true;
  std::size_t index = seek(after + 1).value_or(0);
  documents.clear();
  while (!hasEnded_) {
    if (index == view_.count()) {
      takeRecord(readNext(record_.span(), kReadFailed));
      index = 0;
      continue;
    }
    const IdMapEntry entry = entryAt(index++);
    // A caller that went on behind a number out of order would go round in circles.
    if (entry.number <= after) fail(kReadFailed);
    // The entry that does not fit is left out. Browsing on from the last number in the buffer
    // finds it again.
    if (!documents.add(entry)) return traceFullBuffer(ctl(), "DS33C", entry.number);
    after = entry.number;
  }
}

std::uint16_t dsaginex(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                       std::optional<std::uint32_t> after, DixBuffer& documents) {
  const Generations maps(ctl, name);
  return maps.main->serve(rc, kReadFailed, [&] {
    maps.requireUsable();
    if (documents.resetRequested()) {
      maps.main->reset();
      if (maps.newer != nullptr) maps.newer->reset();
    } else if (after) {
      // Only lookups consult the newer map; a browse lists the main one alone.
      maps.main->browse(*after, documents);
    } else {
      lookUp(maps, documents);
    }
  });
}

}  // namespace orn
