// The file that keeps an index's admin record from one run of the instance to the next.
#pragma once

#include "platform/services/file_stream.h"

namespace orn {

inline constexpr const char* kAdminFileName = "ornadmtb.dat";
inline constexpr const char* kAdminBackupFileName = "ornadmtb.bak";

// The file is this header and then one KOVShAtEntry, without any framing:
//
//   release   16 bits, 200
//   version   16 bits, 2
class KOVAtFileHeader final : public KOVPersistency {
 public:
  bool isKnown() const { return release_ == kRelease && version_ == kVersion; }

  void write(KOVMediaInterface& media) const override;
  void read(KOVMediaInterface& media) override;

 private:
  static constexpr std::uint16_t kRelease = 200;
  static constexpr std::uint16_t kVersion = 2;

  std::uint16_t release_ = kRelease;
  std::uint16_t version_ = kVersion;
};

// Call `init` or `create` first. The caller holds the index's element lock, or the master mutex
// while nobody else knows the index yet. One that only reads may hold neither, as `write` replaces
// the file in one rename; it reads the last record written, or one that is about to be replaced.
class KOVAtFile {
 public:
  KOVAtFile(const KOVLocation& directory, const char* fileName);

  const std::string& name() const { return stream_.name(); }

  // Checks the header of the existing file. Raises 1000, 1003, 1009 or 1026.
  void init();
  // The same for a caller that will only `read`: the file is opened for reading alone, so that
  // one that may not be written to can still be read.
  void initForReading();
  // Makes a file that holds the header only. Raises 1003, 1007 or 1009.
  void create();

  // Replaces the file in one step; on true the entry is on disk. Raises what `createBackupFile`
  // raises, and answers false after any later failure.
  [[nodiscard]] bool write(const KOVPersistency& entry);
  [[nodiscard]] bool read(KOVPersistency& entry);

 private:
  // Opens the file that `write` fills, and returns the size of its header. Raises 1003 or 1007.
  std::uint64_t createBackupFile(os::File& backup) const;
  void checkHeader(os::OpenMode mode);
  void closeBehindHeader();

  std::uint64_t entryOffset_ = 0;
  KOVFstream stream_;
  std::string backupName_;
};

}  // namespace orn
