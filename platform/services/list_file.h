// A file of records behind a header record.
#pragma once

#include <string>

#include "platform/services/file_stream.h"

namespace orn {

// Records are appended, rewritten in place, or marked removed. A last record that a kill left
// unfinished is not read, and is cut off before the next append.
//
// Opening, closing, creating and compressing raise a file error with the file's name; reading and
// writing answer false. The callers see to it that a writer has the file to itself.
class KOVListFile {
 public:
  KOVListFile(const KOVLocation& location, std::string_view name);
  virtual ~KOVListFile() = default;

  void set_location(const KOVLocation& location) { stream_.set_name(location + fileName_); }
  const std::string& path() const { return stream_.name(); }
  bool exists() const { return stream_.exists(); }
  KOVFstream& get_fstream() { return stream_; }

  // Each stands at the header afterwards. The last two differ in name only. Raise 1000 or 1001.
  void openRO();
  void openRW();
  void openAppend();
  // Whatever was written is on disk when this returns (1009). The destructor does not sync.
  void close();

  // Where the next record is read from; after a write, where that record starts.
  std::int32_t get_offset() const { return offset_; }
  void rewind() { offset_ = 0; }

  // False at the end of the file (`atEnd`) and on a damaged record. Removed records are read too.
  virtual bool read(KOVPersistency& record);
  virtual bool read(KOVPersistency& record, std::int32_t offset);
  bool read(KOVPersistency&& record) { return read(record); }
  bool read(KOVPersistency&& record, std::int32_t offset) { return read(record, offset); }
  bool isValid() const { return valid_; }  // the record read last is not marked removed
  bool atEnd() const { return atEnd_; }    // the last read found no further record

  // Appends. The record may wait in a buffer until `close`.
  virtual bool write(const KOVPersistency& record);
  // Replaces the record at the offset by one of the same length.
  virtual bool write(const KOVPersistency& record, std::int32_t offset);
  bool removeAt(std::int32_t offset);

 protected:
  // As the three above, but a failure raises `failure`.
  void open(os::OpenMode mode, Error failure);
  // Puts a closed file with nothing but this header in place, in one step (1007).
  void iCreate(const KOVPersistency& header);
  // Moves behind the header (1002).
  void iSkipHeader();
  // Replaces the closed file, in one step, by one without the removed records (1000, 1002, 1003).
  void iCompress();

 private:
  bool readFrame(std::int32_t offset, std::uint32_t& length);
  bool readBody();
  bool findEnd();
  bool encode(const KOVPersistency& record);
  bool putRecordAt(std::int32_t offset);

  std::string fileName_;
  KOVFstream stream_;
  MemoryMedia body_;
  std::int32_t offset_ = 0;
  std::int32_t end_ = -1;  // of the last whole record; negative until an append needs it
  std::uint64_t size_ = 0;
  bool valid_ = false;
  bool atEnd_ = false;
  bool changed_ = false;
};

}  // namespace orn
