// What the catalog knows of one index, and the shared cache of these entries.
#pragma once

#include <atomic>
#include <iosfwd>

#include "code/template/kovessql.h"
#include "platform/os/process.h"
#include "platform/services/time.h"
#include "platform/services/values.h"

namespace orn {

// The name of the instance's own entry, which has the first slot of the master cache.
inline constexpr std::string_view kMasterIndexName = "$$MSTR$$";

enum KOVMtIndexStatus : std::uint8_t {
  KOVNOT_USED = 0,  // the instance's own entry, and a deleted index that someone still has open
  KOVPREPARED = 1,  // being created; never in the master file
  KOVACTIVE = 2,
  KOVQUERIES_YES = 3,  // suspended for updates
  KOVSUSPENDED = 4,
  KOVACTIVE_SOON = 5,  // nothing sets it
  KOVSTOPPING = 6,     // the instance is going down; never in the master file
};

// Who made a suspension that lasts only while a clear or a delete works: the process, and a number
// that no other suspension of that process has. Empty for a suspension that the operator made.
struct SuspensionMark {
  OsClProcess maker;
  std::uint32_t serial = 0;

  bool operator==(const SuspensionMark&) const = default;
};

// Changed under the master mutex only. An entry stays in its slot while its access counter is above
// zero, so whoever is counted there may read it without the mutex.
class KOVShMtEntry {
 public:
  // Resets the status, the suspension mark, the access counter, the trace fields and the reload
  // flag.
  void init();

  KOVMtIndexStatus get_indexStatus() const { return load(status_); }
  void set_indexStatus(KOVMtIndexStatus status) { std::atomic_ref(status_).store(status); }

  std::uint16_t get_accessCounter() const { return load(accessCounter_); }
  void set_accessCounter(std::uint16_t uses) { std::atomic_ref(accessCounter_).store(uses); }
  void incrementAccessCounter() { set_accessCounter(get_accessCounter() + 1); }
  // The last use to end sets the last-access time.
  void decrementAccessCounter();

  // The mark of the clear or delete that suspended the index, for as long as it runs; empty for a
  // suspension that the operator made. Not stored: on disk the index keeps the status it had.
  const SuspensionMark& get_suspension() const { return suspension_; }
  void set_suspension(const SuspensionMark& mark) { suspension_ = mark; }

  // Set while the index's admin record has to be read from its file before the next use.
  bool get_reloadFlag() const { return load(reloadFlag_) != 0; }
  void set_reloadFlag(bool reload) { std::atomic_ref(reloadFlag_).store(reload ? 1 : 0); }

  const KOVIndexID& key() const { return indexID_; }
  const KOVIndexID& get_indexID() const { return indexID_; }
  const KOVTime& get_entryTime() const { return entryTime_; }
  const KOVTime& get_lastAccessTime() const { return lastAccessTime_; }
  const KOVLocation& get_dataPath() const { return dataPath_; }
  const KOVLocation& get_workPath() const { return workPath_; }
  const KOVIdxTitle& get_title() const { return title_; }
  const KOVLibID& get_libraryID() const { return libraryID_; }
  const KOVIdxDescription& get_description() const { return description_; }
  char get_traceFlag() const { return traceFlag_; }
  char get_traceLevel() const { return traceLevel_; }

  void set_indexID(const KOVIndexID& id) { indexID_ = id; }
  void set_entryTime(const KOVTime& time) { entryTime_ = time; }
  void set_lastAccessTime(const KOVTime& time) { lastAccessTime_ = time; }
  void set_dataPath(const KOVLocation& path) { dataPath_ = path; }
  void set_workPath(const KOVLocation& path) { workPath_ = path; }
  void set_title(const KOVIdxTitle& title) { title_ = title; }
  void set_libraryID(const KOVLibID& id) { libraryID_ = id; }
  void set_description(const KOVIdxDescription& description) { description_ = description; }
  void set_traceFlag(char flag) { traceFlag_ = flag; }
  void set_traceLevel(char level) { traceLevel_ = level; }

  // The access counter, the suspension mark and the reload flag are not stored; `read` zeroes the
  // counter and keeps the others.
  void write(KOVMediaInterface& media) const;
  void read(KOVMediaInterface& media);

  // The same name and the same two directories.
  bool operator==(const KOVShMtEntry& other) const;

 private:
  template <typename T>
  static T load(const T& field) {
    return std::atomic_ref(const_cast<T&>(field)).load();
  }

  KOVTime entryTime_;
  KOVMtIndexStatus status_ = KOVNOT_USED;
  KOVTime lastAccessTime_;
  std::uint16_t accessCounter_ = 0;
  char traceFlag_ = '0';
  char traceLevel_ = '0';
  KOVIndexID indexID_;
  KOVLocation dataPath_;
  KOVLocation workPath_;
  KOVIdxTitle title_;
  KOVLibID libraryID_;
  KOVIdxDescription description_;
  std::int32_t reloadFlag_ = 1;
  SuspensionMark suspension_;
};

std::ostream& operator<<(std::ostream& out, const KOVShMtEntry& entry);

// The entries of the indexes in use. The one in slot n has the position n + 1, which is the
// engine's index number, and the admin slot n - 1.
using MasterCache = KOVShSeq<KOVShMtEntry, KOVIndexID>;

// How the engine gets from an index number to the index's directories. Takes no lock.
class KOVMtEntryAccess {
 public:
  // For the whole process; a catalog does this when it is constructed.
  static void set_table(MasterCache& table);
  // Has no effect when another table was set since.
  static void forget_table(const MasterCache& table);

  // The entry at that position. Raises 1120 when there is none, 1100 without a table.
  static KOVShMtEntry& get_entry(int number);
};

}  // namespace orn
