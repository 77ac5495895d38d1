// The catalog's record of one index, and the engine's way to it.
#include "code/headers/admin/master_entry.h"

#include <ostream>

namespace orn {
namespace {

// Resets, serialises, compares and prints one index's entry, and lets the process reach cached
// entries by number through this one pointer. set_table has to come before get_entry, and
// forget_table withdraws the table again. write and read are a pair: a field added to one must be
// added to the other at the same place.
MasterCache* processCache = nullptr;

std::string_view statusName(KOVMtIndexStatus status) {
  constexpr std::array<std::string_view, 6> kNames = {"KOVNOT_USED",  "KOVPREPARED",
                                                      "KOVACTIVE",    "KOVQUERIES_YES",
                                                      "KOVSUSPENDED", "KOVACTIVE_SOON"};
  // The status value is the position in the table, so the names must keep the enumerators' order.
  // A value of 6 or more gets the error text.
  return status < kNames.size() ? kNames[status] : "ERROR Unknown index status";
}

}  // namespace

static_assert(std::is_trivially_copyable_v<KOVShMtEntry>);

// The IDs, paths, texts and times keep what they held. Trace flag and level are the character '0',
// not the number zero.
void KOVShMtEntry::init() {
  status_ = KOVNOT_USED;
  accessCounter_ = 0;
  traceFlag_ = '0';
  traceLevel_ = '0';
  reloadFlag_ = 1;
  suspension_ = {};
}

// The counter stops at 0 instead of wrapping to 65535. From 3 it goes to 2 and the time stays.
// From 1 it goes to 0 and the time is refreshed, as it also is when the counter was 0 already.
void KOVShMtEntry::decrementAccessCounter() {
  const std::uint16_t uses = get_accessCounter();
  if (uses > 0) set_accessCounter(uses - 1);
  if (uses <= 1) lastAccessTime_.refresh();
}

void KOVShMtEntry::write(KOVMediaInterface& media) const {
  // A fixed 32-bit width keeps the record's layout independent of the enum's size.
  media.put<std::int32_t>(status_);
  entryTime_.write(media);
  indexID_.write(media);
  dataPath_.write(media);
  workPath_.write(media);
  libraryID_.write(media);
  title_.write(media);
  description_.write(media);
  media.put(traceFlag_);
  media.put(traceLevel_);
  lastAccessTime_.write(media);
  media.endRecord();
}

void KOVShMtEntry::read(KOVMediaInterface& media) {
  // The cast takes whatever number the record holds.
  status_ = static_cast<KOVMtIndexStatus>(media.get<std::int32_t>());
  entryTime_.read(media);
  indexID_.read(media);
  dataPath_.read(media);
  workPath_.read(media);
  libraryID_.read(media);
  title_.read(media);
  description_.read(media);
  media.get(traceFlag_);
  media.get(traceLevel_);
  lastAccessTime_.read(media);
  // The counter is not part of the record, so a loaded entry starts without users. The reload flag
  // and the suspension are not stored either and keep the object's previous values.
  accessCounter_ = 0;
}

bool KOVShMtEntry::operator==(const KOVShMtEntry& other) const {
  // Status, times and texts do not count, so two states of the same index compare equal.
  return indexID_ == other.indexID_ && dataPath_ == other.dataPath_ && workPath_ == other.workPath_;
}

std::ostream& operator<<(std::ostream& out, const KOVShMtEntry& entry) {
  out << "=============== KOVShMtEntry ==================\n";
  out << " index name          : " << entry.get_indexID().view() << '\n';
  out << " entry time          : " << entry.get_entryTime().text() << '\n';
  out << " index status        : " << statusName(entry.get_indexStatus()) << '\n';
  out << " last AccessTime     : " << entry.get_lastAccessTime().text() << '\n';
  out << " access counter      : " << entry.get_accessCounter() << '\n';
  out << " trace flag          : " << entry.get_traceFlag() << '\n';
  out << " trace level         : " << int{entry.get_traceLevel()} << '\n';
  out << " data path length    : " << entry.get_dataPath().get_length() << '\n';
  out << " data path           : " << entry.get_dataPath().view() << '\n';
  out << " work path length    : " << entry.get_workPath().get_length() << '\n';
  out << " work path           : " << entry.get_workPath().view() << '\n';
  out << " library info length : " << entry.get_libraryID().get_length() << '\n';
  out << " library info        : " << entry.get_libraryID().view() << '\n';
  out << " title               : " << entry.get_title().view() << '\n';
  out << " tilte ccsid         : " << entry.get_title().get_CCSID() << '\n';
  out << " tilte descr length  : " << entry.get_description().get_length() << '\n';
  out << " title description   : " << entry.get_description().view() << '\n';
  out << " title des ccsid     : " << entry.get_description().get_CCSID() << '\n';
  return out;
}

void KOVMtEntryAccess::set_table(MasterCache& table) { processCache = &table; }

void KOVMtEntryAccess::forget_table(const MasterCache& table) {
  // If table B was set after table A, forgetting A leaves B in place.
  if (processCache == &table) processCache = nullptr;
}

KOVShMtEntry& KOVMtEntryAccess::get_entry(int number) {
  if (!processCache) raise(Error::SegmentNotFound);
  // Entry numbers start at 1 and cursor positions at 0, so entry 1 is at position 0.
  return processCache->elementAt(MasterCache::Cursor(*processCache, number - 1));
}

}  // namespace orn
