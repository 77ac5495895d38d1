// The shared table in which a server keeps one slot for each of its tasks.
#pragma once

#include <array>

#include "code/headers/protocol/server_semaphores.h"
#include "code/template/kovessql.h"
#include "platform/os/process.h"
#include "platform/services/server_configuration.h"
#include "platform/services/time.h"
#include "platform/services/values.h"

namespace orn {

enum class KOVCommStatus : std::uint8_t { Idle = 0, Serving = 1, SendFailed = 6 };
enum class KOVServerStatus : std::uint8_t { Created = 1, Serving = 2, Stopping = 3 };

// Only the task that is bound to a slot writes it. Its mutex is a KOVComEntrySem.
class KOVShClientEntry {
 public:
  KOVShClientEntry() = default;
  KOVShClientEntry(const KOVShClientEntry&) = default;
  // Neither this nor the comparison takes in the server handle and the data.
  KOVShClientEntry& operator=(const KOVShClientEntry& other);
  bool operator==(const KOVShClientEntry& other) const;

  void init();  // keeps the server handle
  int key() const { return taskID_; }

  int get_srvHandle() const { return srvHandle_; }
  int get_handle() const { return handle_; }
  KOVCommStatus get_status() const { return status_; }
  const KOVTime& get_timestamp() const { return timestamp_; }
  void set_srvHandle(int handle) { srvHandle_ = handle; }
  void set_handle(int handle) { handle_ = handle; }
  void set_status(KOVCommStatus status) { status_ = status; }
  void set_taskID(int task) { taskID_ = task; }
  void set_timestamp() { timestamp_.refresh(); }

  // The block of the segment received last; it means something only in the server's process.
  Bytes* get_data() const { return std::bit_cast<Bytes*>(data_); }
  std::uint32_t get_dataLength() const { return dataLength_; }
  void set_data(Bytes* block) { data_ = std::bit_cast<Address>(block); }
  void set_dataLength(std::uint32_t length) { dataLength_ = length; }
  void freeData();  // empties the block and forgets it

 private:
  using Address = std::array<std::uint8_t, sizeof(Bytes*)>;

  std::int32_t srvHandle_ = 0;
  std::int32_t handle_ = 0;
  KOVCommStatus status_ = KOVCommStatus::Idle;
  std::int32_t taskID_ = 0;
  KOVTime timestamp_;
  Address data_{};
  std::uint32_t dataLength_ = 0;
};

// One process's view of the table, and of the server's header in front of the slots.
class KOVShGlobalEntryList final : public KOVShSeq<KOVShClientEntry, int> {
 public:
  // The arguments of handleSemaphore.
  enum SemaphoreType : int { kSecondMutex = 1, kFirstMutex = 3 };
  enum SemaphoreOperation : int { kCloseAll = 4, kLock = 5, kUnlock = 6 };

  KOVShGlobalEntryList(const KOVSharedKey& key, const KOVLocation& location, std::uint32_t maxSlots)
      : KOVShSeq(key, maxSlots), location_(location) {}

  // Creating makes as many slots as the entry names and the table holds, and the semaphores.
  void init(KOVProxySrvAccessMode mode, const KOVCfgEntry* entry);
  void init(KOVProxySrvAccessMode mode) override { init(mode, nullptr); }

  KOVComSrvSemHandler& get_semaphores() { return handler_; }
  // Returns 0. An unknown type locks nothing, and an unknown operation does nothing.
  int handleSemaphore(int type, int operation);

  CommunicationType get_commType() const { return header().configuration.get_commType(); }
  std::uint32_t get_maxTasks() const { return header().configuration.get_maxTasks(); }
  std::uint32_t get_tasks() const { return header().configuration.get_availTasks(); }

  int get_idMainProcess() const { return header().idMainProcess; }
  // The process that had that id when it was set, never mistaken for a later one with the same id.
  const OsClProcess& get_mainProcess() const { return header().mainProcess; }

  void update_aftCount(int delta) { header().aftCount += delta; }
  void set_aftCount(int count) { header().aftCount = count; }
  // Also records which process has this id now.
  void set_idMainProcess(int pid);
  void set_serverStatus(KOVServerStatus status) { header().serverStatus = status; }
  void set_killByte(int value) { header().killByte = value; }
  void set_serverHandle(const int* handle) { header().serverHandle = *handle; }

 private:
  struct ServerHeader {
    KOVCfgEntry configuration;
    std::array<std::uint8_t, 592 - sizeof(KOVCfgEntry)> reserved{};
    std::atomic<std::int32_t> aftCount = 0;
    std::int32_t idMainProcess = 0;
    KOVServerStatus serverStatus = KOVServerStatus::Created;
    std::int32_t killByte = 0;
    std::int32_t serverHandle = 0;
    // The server's semaphores are kept apart, so the bytes that are set aside for them are free.
    OsClProcess mainProcess;
    std::array<std::uint8_t, 36 - sizeof(OsClProcess)> reservedForSemaphores{};
  };
  static_assert(offsetof(ServerHeader, aftCount) == 592 && offsetof(ServerHeader, killByte) == 604);
  static_assert(offsetof(ServerHeader, mainProcess) == 612 && sizeof(ServerHeader) == 648);

  ServerHeader& header() const { return *static_cast<ServerHeader*>(get_extraArea()); }
  void fill(const KOVCfgEntry& entry);

  KOVLocation location_;
  KOVComSrvSemHandler handler_;
  ServerSemaphores semaphores_;
};

}  // namespace orn
