// The configuration of an instance, read from its settings file.
#pragma once

#include "platform/os/file_name.h"
#include "platform/os/shared_key.h"
#include "platform/services/values.h"

namespace orn {

class CoClIniFile;

using KOVEnumLanguage = std::uint16_t;
inline constexpr KOVEnumLanguage kEnglish = 6011;

inline constexpr char kSettingsFileName[] = "ornsrv.ini";
inline constexpr char kMasterFileName[] = "ornmastr.dat";

class KOVSettings {
 public:
  // `server` chooses between the server's and a client's keys for the three paths.
  KOVSettings(const KOVLocation& location, bool server)
      : KOVSettings(location, kSettingsFileName, server) {}
  KOVSettings(const KOVLocation& location, const char* name, bool server);

  // Reads the file, and corrects and checks its values. Raises 1000, 1116 or 1117.
  void init();

  const KOVLocation& get_location() const { return dataPath_; }
  const KOVLocation& get_dataPath() const { return dataPath_; }
  const KOVLocation& get_workPath() const { return workPath_; }
  const KOVLocation& get_nlpsPath() const { return nlpsPath_; }
  const OsClFilename& get_settingsFileName() const { return settingsFile_; }
  void set_settingsFileName(const char* name);

  KOVEnumLanguage get_defaultLanguage() const { return numbers_.defaultLanguage; }
  std::uint32_t get_bufferSegmentSize() const { return numbers_.bufferSegmentSize; }
  std::uint32_t get_bufferSegmentCount() const { return numbers_.bufferSegmentCount; }
  std::uint32_t get_maxIndexEntries() const { return numbers_.maxIndexEntries; }
  std::uint32_t get_maxMtEntries() const { return numbers_.maxMtEntries; }
  std::uint32_t get_maxForegroundProcesses() const { return numbers_.maxForegroundProcesses; }
  std::uint32_t get_maxBackgroundProcesses() const { return numbers_.maxBackgroundProcesses; }

  // The number of client tasks, which counts in the pid table's capacity. It is no setting of the
  // file, so `init`, before or after, leaves it alone.
  void set_maxTasks(std::uint32_t tasks) { tasks_ = tasks; }
  std::uint32_t get_pidTableCapacity() const;

  KOVSharedKey get_masterCacheKey() const { return key_.withLetter('A'); }
  KOVSharedKey get_fileIndexKey() const { return key_.withLetter('B'); }
  KOVSharedKey get_adminTableKey() const { return key_.withLetter('C'); }
  KOVSharedKey get_pidTableKey() const { return key_.withLetter('D'); }
  KOVSharedKey get_masterBaseKey() const { return key_.withLetter('E'); }

 private:
  struct Numbers {
    std::uint32_t maxIndexEntries = 1000;
    std::uint32_t maxMtEntries = 30;
    std::uint32_t maxForegroundProcesses = 30;
    std::uint32_t maxBackgroundProcesses = 30;
    std::uint32_t bufferSegmentSize = 32000;
    std::uint32_t bufferSegmentCount = 3;
    KOVEnumLanguage defaultLanguage = kEnglish;
  };

  void read();
  void readInstanceSection(const CoClIniFile& file);
  void checkValues();

  KOVLocation dataPath_;
  KOVLocation workPath_;
  KOVLocation nlpsPath_;
  OsClFilename settingsFile_;
  KOVSharedKey key_;
  Numbers numbers_;
  std::uint32_t tasks_ = 0;
  bool server_;
};

}  // namespace orn
