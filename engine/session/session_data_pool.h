// One open pool of session data.
#pragma once

#include <map>
#include <string>

#include "code/eheaders/session_data.h"
#include "engine/session/pool_storage.h"
#include "engine/session/spill_file.h"

namespace orn {

struct PoolClass {
  std::string_view name;
  std::size_t slotsPerIndexBlock;
  std::size_t deadRecordThreshold;  // at which the spill file is compressed
  std::size_t dataBlockSize;
  std::size_t longestRecord;
};

// Keys here are in their stored form, in which they are ordered byte by byte.
class SessionDataPool {
 public:
  SessionDataPool(SystemCtlBlk& scb, std::string_view name, bool reload);

  std::string_view name() const { return name_; }
  std::size_t longestRecord() const { return class_.longestRecord; }

  // The stored record, valid until the next call; empty when there is none.
  ByteView get(const SessionKey& key, GetType type);
  SessionDataResult put(const SessionKey& key, ByteView record);
  // False when no key begins with `prefix`.
  bool release(ByteView prefix);
  void close(bool writeOut);

 private:
  struct Slot {
    std::optional<DataBlock::Offset> chunk;  // none while the record is only in the spill file
    std::uint16_t length = 0;
    std::uint16_t spilledLength = 0;  // 0 while it has never been written
    SpillFile::Offset spilledAt = 0;
    bool changed = false;  // the chunk is newer than the spill file
  };
  struct Counters {
    std::uint16_t gets, puts, releases, spills, compressions;
  };

  void reloadSlots();
  void putControlRecord(std::uint8_t state, std::uint16_t longest);
  DataBlock::Offset allocate(std::size_t length);
  void dropChunk(Slot& slot);
  void spill();
  void writeOut(Slot& slot);
  void compress();
  void traceCounters() const;

  SystemCtlBlk& scb_;
  std::string name_;
  const PoolClass& class_;
  IndexBlocks indexBlocks_;
  std::pmr::map<SessionKey, Slot> slots_{&indexBlocks_};
  DataBlock data_;
  SpillFile file_;
  std::uint16_t longestWritten_ = 0;
  Counters counters_{};
};

}  // namespace orn
