// One named mutex for each client slot of a server.
#pragma once

#include <deque>

#include "code/headers/protocol/client_slots.h"

namespace orn {

// A failure is raised with the mutex's answer as insert.
class KOVComEntrySem {
 public:
  KOVComEntrySem(KOVSharedKey key, KOVShClientEntry& slot) : key_(std::move(key)), slot_(slot) {}

  // Completes a key with the number of a slot.
  static void generate_key(KOVSharedKey& key, int number);

  void init() { mutex_.init(); }
  void create();  // 1050
  void open();    // 1068
  void close();   // 1060, as is the next
  void remove();
  int tryOpen() { return mutex_.open(key_); }
  void smartClose() { mutex_.close(); }

  void lock();  // without waiting; 1052, as are the next two
  void unlock();
  bool isRunning() const;

  std::uintptr_t get_ID() const { return mutex_.id(); }  // 0 while it is not open
  KOVShClientEntry& slot() const { return slot_; }

 private:
  KOVSharedKey key_;
  KOVShClientEntry& slot_;
  KOVOSMutexSem mutex_;
};

// The mutexes of a table's first `count` slots.
class KOVComEntrySemHandler {
 public:
  class Cursor {
   public:
    explicit Cursor(const KOVComEntrySemHandler&) {}

   private:
    friend class KOVComEntrySemHandler;
    std::size_t index_ = 0;
  };

  KOVComEntrySemHandler(KOVSharedKey key, KOVShGlobalEntryList& table, int count)
      : key_(std::move(key)), table_(table), count_(count) {}

  void init();  // makes the semaphores, neither created nor opened; 1120 when slots are missing
  void tryOpen();
  void close();
  void remove();

  KOVComEntrySem& elementAt(const Cursor& cursor) { return semaphores_.at(cursor.index_); }
  // False, with the cursor where it was, when there is no such semaphore.
  bool setToFirst(Cursor& cursor) const { return moveTo(cursor, 0); }
  bool setToLast(Cursor& cursor) const { return moveTo(cursor, semaphores_.size() - 1); }
  bool setToNext(Cursor& cursor) const { return moveTo(cursor, cursor.index_ + 1); }
  bool setToPrevious(Cursor& cursor) const { return moveTo(cursor, cursor.index_ - 1); }

 private:
  bool moveTo(Cursor& cursor, std::size_t index) const;

  KOVSharedKey key_;
  std::deque<KOVComEntrySem> semaphores_;
  KOVShGlobalEntryList& table_;
  int count_;
};

}  // namespace orn
