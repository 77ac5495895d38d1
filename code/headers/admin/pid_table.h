// Which thread of which process uses which index, and how many may.
#pragma once

#include <iosfwd>

#include "code/headers/admin/process_type.h"
#include "code/template/kovessql.h"
#include "platform/os/process.h"
#include "platform/services/values.h"

namespace orn {

class KOVSettings;

class KOVShPidEntry {
 public:
  KOVShPidEntry() = default;
  // A row of the calling thread.
  KOVShPidEntry(const KOVIndexID& id, std::uint32_t position, KOV_PID_PROCESS_TYPE type);
  void init();  // keeps the index id

  int key() const { return pid_; }
  int get_pid() const { return pid_; }
  // The process that wrote the row, as opposed to whichever has its id now.
  const OsClProcess& get_process() const { return process_; }
  std::uint32_t get_tid() const { return tid_; }
  std::uint32_t get_position() const { return position_; }  // in the master cache, from 1
  KOV_PID_PROCESS_TYPE get_processType() const { return type_; }
  const KOVIndexID& get_indexID() const { return indexID_; }

  void set_pid(int pid);  // the row then belongs to the process that has this id now
  void set_tid(std::uint32_t tid) { tid_ = tid; }
  void set_position(std::uint32_t position) { position_ = position; }
  void set_processType(KOV_PID_PROCESS_TYPE type) { type_ = type; }
  void set_indexID(const KOVIndexID& id) { indexID_ = id; }

  bool isOfThisProcess() const { return process_ == OsClProcess::current(); }
  bool isOfThisThread() const;
  // Every row but a reservation stands for one use on the access counter of its master entry.
  bool countsAsUse() const { return type_ != KOV_PID_RESERVED; }

  // The same thread and the same position.
  bool operator==(const KOVShPidEntry& other) const;

 private:
  std::uint32_t position_ = 0;
  std::int32_t pid_ = 0;
  KOV_PID_PROCESS_TYPE type_ = KOV_PID_FOREGROUND;
  [[maybe_unused]] std::array<std::uint8_t, 3> reserved_{};
  KOVIndexID indexID_;
  OsClProcess process_;
  std::uint32_t tid_ = 0;
};

std::ostream& operator<<(std::ostream& out, const KOVShPidEntry& row);

// Used under the master mutex. A reservation takes a background place, and the background program
// that takes it over keeps that place.
class KOVShPidEntryList final : public KOVShSeq<KOVShPidEntry, int> {
 public:
  explicit KOVShPidEntryList(const KOVSettings& settings) : settings_(settings) {}

  void init(KOVProxySrvAccessMode mode) override;

  // Raises 1110 or 1111 when the places of the row's kind are used up. A background row takes over
  // the first reservation for its index (1113 without one) and leaves the cursor alone.
  bool add(const KOVShPidEntry& row, Cursor& cursor) override;
  using KOVShSeq::add;
  void removeAt(const Cursor& cursor) override;
  void replaceAt(const KOVShPidEntry&, const Cursor&) override {}  // would upset the counts

  // Whether neither a limit nor the table's size stands in the way of such a row.
  bool hasPlaceFor(KOV_PID_PROCESS_TYPE type) const;
  // Sets the counts from the rows, after a process was killed between changing the two.
  void recount();

  std::uint32_t get_numberOfForeProcesses() const { return places_->foregrounds; }
  std::uint32_t get_numberOfBackProcesses() const { return places_->backgrounds; }
  std::uint32_t get_maxForeProcesses() const { return places_->maxForegrounds; }
  std::uint32_t get_maxBackProcesses() const { return places_->maxBackgrounds; }

 private:
  // The table's extra area.
  struct Places {
    std::uint32_t maxForegrounds;
    std::uint32_t maxBackgrounds;
    std::uint32_t foregrounds;
    std::uint32_t backgrounds;
  };
  static_assert(sizeof(Places) == 16);

  std::uint32_t& countOf(KOV_PID_PROCESS_TYPE type);
  bool isAtLimit(KOV_PID_PROCESS_TYPE type) const;
  void takeOverReservation(const KOVShPidEntry& row);

  const KOVSettings& settings_;
  Places* places_ = nullptr;
};

}  // namespace orn
