// The file to which a session-data pool writes its records when it is full.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/os/file.h"
#include "platform/services/errors.h"

namespace orn {

struct SystemCtlBlk;

// Entries follow each other from offset 0:
//
//   live record   its length (2 bytes, big-endian), a zero byte, the rest of the record
//   dead space    20 bytes and more: its length (2 bytes, big-endian), 0xFE, 17 zeros, anything
//                 shorter: all bytes 0xFE
//   end marker    0xFF 0xFF
//
// Callers see records with their length in the host's order. A file operation that fails, or an
// entry that cannot be right, ends abnormally with "CSA2A"; one that failed with an errno value
// also names the file and says why.
class SpillFile {
 public:
  using Offset = std::uint64_t;
  using Visitor = std::function<void(Offset offset, ByteView record)>;

  SpillFile(SystemCtlBlk& scb, std::string_view pool) : scb_(scb), pool_(pool) {}

  bool isOpen() const { return file_.isOpen(); }
  void create();
  // Opens a file that was kept and reads its first record, if that has the size of `first`.
  bool reopen(ByteSpan first);
  // Shows every live record of a reopened file, and finds the end of its data.
  void load(const Visitor& visit);
  void keep();
  void remove();

  void read(Offset offset, ByteSpan record);
  void rewrite(Offset offset, ByteView record);
  void giveUp(Offset offset, std::size_t length);
  // Appended records reach the file with `finishAppending`.
  Offset append(ByteView record);
  void finishAppending();

  std::size_t deadRecords() const { return deadRecords_; }
  // Closes the gaps of the dead space, and shows every record that moves with its new offset.
  void compress(const Visitor& moved);

 private:
  Offset scan(const Visitor& visit);
  void write(Offset offset, ByteView bytes, std::string_view operation);
  void writePending(std::string_view operation);
  [[noreturn]] void fail(std::string_view operation) const;
  // For an operation with an errno value to tell: names the file and says why.
  [[noreturn]] void failOnFile(Error code, int rc, std::string_view operation) const;

  SystemCtlBlk& scb_;
  std::string pool_;
  os::File file_;
  Offset end_ = 0;  // of the data in the file
  Bytes pending_;   // belongs behind it
  std::size_t deadRecords_ = 0;
};

}  // namespace orn
