// The rows of the pid table, and the limits on them.
#include "code/headers/admin/pid_table.h"

#include <ostream>

#include "code/headers/admin/settings.h"

namespace orn {

KOVShPidEntry::KOVShPidEntry(const KOVIndexID& id, std::uint32_t position,
                             KOV_PID_PROCESS_TYPE type)
    : position_(position),
      pid_(osCurrentProcessId()),
      type_(type),
      indexID_(id),
      process_(OsClProcess::current()),
      tid_(osCurrentThreadId()) {
  static_assert(offsetof(KOVShPidEntry, pid_) == 4);
  static_assert(offsetof(KOVShPidEntry, type_) == 8);
  static_assert(offsetof(KOVShPidEntry, indexID_) == 12);
  static_assert(offsetof(KOVShPidEntry, tid_) == 32);
  static_assert(sizeof(KOVShPidEntry) == 36);
}

void KOVShPidEntry::init() {
  position_ = 0;
  pid_ = 0;
  type_ = KOV_PID_FOREGROUND;
  process_ = {};
  tid_ = 0;
}

void KOVShPidEntry::set_pid(int pid) {
  pid_ = pid;
  process_ = OsClProcess(pid);
}

bool KOVShPidEntry::isOfThisThread() const {
  return tid_ == static_cast<std::uint32_t>(osCurrentThreadId()) && isOfThisProcess();
}

bool KOVShPidEntry::operator==(const KOVShPidEntry& other) const {
  return pid_ == other.pid_ && tid_ == other.tid_ && position_ == other.position_;
}

std::ostream& operator<<(std::ostream& out, const KOVShPidEntry& row) {
  out << " index name          : " << row.get_indexID().view() << '\n';
  out << " Position            : " << row.get_position() << '\n';
  out << " Pid                 : " << row.get_pid() << '\n';
  out << " Tid                 : " << row.get_tid() << '\n';
  out << " Process type        : " << int{row.get_processType()} << '\n';
  return out;
}

void KOVShPidEntryList::init(KOVProxySrvAccessMode mode) {
  set_extraSize(sizeof(Places));
  KOVShSeq::init(mode);
  places_ = static_cast<Places*>(get_extraArea());
  if (!places_) raise(Error::SegmentNotFound);
  if (mode == KOV_ACCESS_CREATE) {
    *places_ = {.maxForegrounds = settings_.get_maxForegroundProcesses(),
                .maxBackgrounds = settings_.get_maxBackgroundProcesses()};
  }
}

bool KOVShPidEntryList::add(const KOVShPidEntry& row, Cursor& cursor) {
  const KOV_PID_PROCESS_TYPE type = row.get_processType();
  if (type == KOV_PID_BACKGROUND) {
    takeOverReservation(row);
    return true;
  }
  if (isAtLimit(type)) {
    raise(type == KOV_PID_FOREGROUND ? Error::TooManyForegrounds : Error::TooManyBackgrounds);
  }
  if (!KOVShSeq::add(row, cursor)) return false;
  ++countOf(type);
  return true;
}

void KOVShPidEntryList::takeOverReservation(const KOVShPidEntry& row) {
  for (const Cursor& cursor : liveSlots()) {
    KOVShPidEntry& other = elementAt(cursor);
    if (other.get_processType() == KOV_PID_RESERVED && other.get_indexID() == row.get_indexID()) {
      other = row;
      return;
    }
  }
  raise(Error::NoReservation);
}

void KOVShPidEntryList::removeAt(const Cursor& cursor) {
  const KOV_PID_PROCESS_TYPE type = elementAt(cursor).get_processType();
  KOVShSeq::removeAt(cursor);
  --countOf(type);
}

bool KOVShPidEntryList::hasPlaceFor(KOV_PID_PROCESS_TYPE type) const {
  if (type == KOV_PID_BACKGROUND) return true;  // it takes the place of its reservation
  return !isAtLimit(type) && numberOfElements() < maxNumberOfElements();
}

void KOVShPidEntryList::recount() {
  places_->foregrounds = 0;
  places_->backgrounds = 0;
  for (const Cursor& cursor : liveSlots()) ++countOf(elementAt(cursor).get_processType());
}

std::uint32_t& KOVShPidEntryList::countOf(KOV_PID_PROCESS_TYPE type) {
  return type == KOV_PID_FOREGROUND ? places_->foregrounds : places_->backgrounds;
}

bool KOVShPidEntryList::isAtLimit(KOV_PID_PROCESS_TYPE type) const {
  return type == KOV_PID_FOREGROUND ? places_->foregrounds >= places_->maxForegrounds
                                    : places_->backgrounds >= places_->maxBackgrounds;
}

}  // namespace orn
