// The statuses that an index owes its document library, kept on disk until they are delivered.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/documents/document_status.h"
#include "platform/services/list_file.h"
#include "platform/services/time.h"

namespace orn {

class KOVCommLibrary;

// On a medium: the id, the reason in 32 bits, the status in 16.
class KOVDocStatusRecord final : public KOVPersistency {
 public:
  KOVDocStatusRecord() = default;
  // `reason` is an error code, or 0.
  KOVDocStatusRecord(const KOVDocumentID& id, DocumentStatus status, std::uint32_t reason = 0)
      : reason_(reason), status_(status), id_(id) {}

  const KOVDocumentID& get_DID() const { return id_; }
  void set_DID(const KOVDocumentID& id) { id_ = id; }
  std::uint32_t get_reason() const { return reason_; }
  DocumentStatus get_status() const { return status_; }

  void write(KOVMediaInterface& media) const override;
  void read(KOVMediaInterface& media) override;

 private:
  std::uint32_t reason_ = 0;
  DocumentStatus status_ = DocumentStatus::Indexed;
  KOVDocumentID id_;
};

class KOVDocStatHeader final : public KOVPersistency {
 public:
  void write(KOVMediaInterface& media) const override { time.write(media); }
  void read(KOVMediaInterface& media) override { time.read(media); }

  KOVTime time;  // reset until the run that writes the file is committed
};

// A header and status records.
class KOVDocStatFile final : public KOVListFile {
 public:
  using KOVListFile::iCompress;
  using KOVListFile::iSkipHeader;
  using KOVListFile::KOVListFile;

  void iCreate();  // with a reset time

  // Of an open file. Raise 1003 and 1002.
  void set_time(const KOVTime& time);
  KOVTime get_time();

 private:
  KOVDocStatHeader header_;
};

// A run calls `setup` and `open`, then `write` for each document. To commit it calls `set_time`,
// `close` and `setDocumentStatus`. The next `setup` discards the statuses of a run that never got
// as far as `set_time`, and keeps those that were committed but not delivered.
class KOVLibDocStatusHandler {
 public:
  explicit KOVLibDocStatusHandler(const KOVLocation& dataDirectory);

  void setup();
  void open();
  void write(const KOVDocStatusRecord& record);
  void set_time(const KOVTime& time) { statuses_.set_time(time); }
  KOVTime get_time() { return statuses_.get_time(); }
  void close() { statuses_.close(); }

  // Delivers every committed status, those of earlier runs first, and removes both files. When
  // the library refuses some (504), all of them stay.
  void setDocumentStatus(const KOVCommLibrary& library, int flag);

 private:
  void mergeIntoBackup();

  KOVDocStatFile statuses_;
  KOVDocStatFile backup_;
};

}  // namespace orn
