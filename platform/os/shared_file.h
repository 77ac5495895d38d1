// The file in /dev/shm behind named objects, and the locks that say which of them exist.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/os/bytes.h"
#include "platform/os/descriptor.h"
#include "platform/os/shared_key.h"

namespace orn::os {

// Nothing that is stored in the file says whether an object exists, because a killed process could
// not take it back. Locks on bytes of the file do:
//
//   byte 0       shared by all who have the file open; whoever gets it alone removes the file
//   byte 1       the gate, held alone while an object is created or opened
//   byte 2 + n   shared by all who hold object n
//
// The caller of any member, the destructor included, holds `processLock`.
class SharedFile {
 public:
  static std::unique_lock<std::mutex> processLock();

  SharedFile() = default;
  SharedFile(const SharedFile&) = delete;
  ~SharedFile();

  // The file of the name `kind` + `keyText`, which lives with the other objects of the key's
  // directory (the text up to its last '/'). Without `mayCreate`, one that is missing is
  // kNotFound, and nothing is made.
  int open(std::string_view keyText, std::string_view kind, bool mayCreate);

  // Each success is one more hold on the object. `prepare` runs before anyone else can open it.
  int createObject(unsigned object, const std::function<bool()>& prepare);
  int openObject(unsigned object);
  void releaseObject(unsigned object);

  // Uses are holds that need no creating, and that a forked child does not share.
  bool addUse(unsigned object);
  void dropUse(unsigned object);
  bool isUsed(unsigned object) const;

  bool resize(std::size_t size);
  bool commit(std::size_t offset, std::size_t size);
  bool map();  // the whole file
  ByteSpan memory() const { return memory_; }

 private:
  using Counts = std::map<unsigned, unsigned>;

  static void takeOwnLocksInChild();
  int takeFirstHold(unsigned object, const std::function<bool()>* prepare);
  void countDown(Counts& counts, unsigned object);

  std::string path_;
  Descriptor descriptor_;
  ByteSpan memory_;
  Counts holds_;
  Counts uses_;
};

}  // namespace orn::os
