// A file in the format of the queue, whose operations raise the file errors with its name.
#pragma once

#include <string>

#include "indexing/queue/queue_record.h"
#include "platform/services/file_stream.h"

namespace orn {

class QueueFile {
 public:
  // `failure` is raised when the file cannot be opened. Only `close` reports how closing went.
  QueueFile(const std::string& path, os::OpenMode mode, os::ShareMode share, Error failure);

  std::uint64_t size() { return stream_.size(); }
  std::uint64_t position() const { return stream_.tell(); }
  void seek(std::uint64_t position);

  // Both leave the position at the first record.
  IQHeader readHeader();
  void writeHeader(const IQHeader& header);

  // False at the end of the file, and at a last record that a kill left unfinished.
  bool read(IQIntern& record);
  void write(const IQIntern& record);
  // The batch time of the last record, if that is an end record.
  std::optional<KOVTime16> closingTime();

  void truncate(std::uint64_t size);
  void sync();
  void close();

 private:
  void check(Error failure) const;

  KOVFstream stream_;
};

// The time for a batch that follows one of time `newest`: now, unless the clock isn't past that.
KOVTime16 batchTimeAfter(const KOVTime16& newest);

}  // namespace orn
