// Reading and checking the settings of an instance.
#include "code/headers/admin/settings.h"

#include <algorithm>
#include <array>

#include "platform/os/ini_file.h"

namespace orn {
namespace {

constexpr std::array<KOVEnumLanguage, 20> kLanguages = {
    3820, 4714, 4839,  4841,  5997,  6011,  6156,  6754,  7011,  7013,
    9752, 9771, 10564, 14034, 14122, 14134, 14138, 16072, 16077, 18835};

constexpr std::uint32_t kSmallestSegment = 1024;
constexpr std::uint32_t kFewestSegments = 3;
constexpr std::uint32_t kMostSegments = 20;

void readPath(const CoClIniFile::Section& section, std::string_view key, KOVLocation& path) {
  std::string text;
  if (section.getOption(key, text)) path = KOVLocation(text);
}

}  // namespace

KOVSettings::KOVSettings(const KOVLocation& location, const char* name, bool server)
    : dataPath_(location), settingsFile_(location.view(), name), server_(server) {}

void KOVSettings::set_settingsFileName(const char* name) {
  settingsFile_ = OsClFilename(settingsFile_.path(), name);
}

std::uint32_t KOVSettings::get_pidTableCapacity() const {
  const std::uint64_t places =
      std::uint64_t{numbers_.maxForegroundProcesses} + numbers_.maxBackgroundProcesses + tasks_;
  return std::min<std::uint64_t>(places, UINT32_MAX);
}

void KOVSettings::init() {
  numbers_ = {};
  read();
  checkValues();
}

void KOVSettings::read() {
  CoClIniFile file(settingsFile_);
  if (!file.load()) raise(Error::FileOpen, settingsFile_);

  readInstanceSection(file);
  if (const auto* buffer = file.getSection("Buffer")) {
    buffer->getOption("BufferSegmentSize", numbers_.bufferSegmentSize);
    buffer->getOption("BufferSegmentCount", numbers_.bufferSegmentCount);
  }
  if (const auto* daemon = file.getSection("Daemon")) {
    daemon->getOption("MaxIndexEntries", numbers_.maxIndexEntries);
    daemon->getOption("MaxMtEntries", numbers_.maxMtEntries);
    daemon->getOption("MaxBackgroundProcesses", numbers_.maxBackgroundProcesses);
    daemon->getOption("MaxForegroundProcesses", numbers_.maxForegroundProcesses);
  }
  key_ = KOVSharedKey(dataPath_ + kMasterFileName);
}

void KOVSettings::readInstanceSection(const CoClIniFile& file) {
  const auto* instance = file.getSection("Instance");
  if (!instance) return;
  readPath(*instance, server_ ? "ORNDATASRV" : "ORNCONFIGCL", dataPath_);
  readPath(*instance, server_ ? "ORNWORKSRV" : "ORNWORKCL", workPath_);
  readPath(*instance, server_ ? "ORNNLPSSRV" : "ORNNLPSCL", nlpsPath_);
  std::int32_t language = numbers_.defaultLanguage;
  instance->getOption("DefaultLanguage", language);
  numbers_.defaultLanguage = static_cast<KOVEnumLanguage>(language);
}

void KOVSettings::checkValues() {
  const Numbers defaults;
  if (numbers_.bufferSegmentSize < kSmallestSegment) {
    numbers_.bufferSegmentSize = defaults.bufferSegmentSize;
  }
  if (numbers_.bufferSegmentCount < kFewestSegments ||
      numbers_.bufferSegmentCount > kMostSegments) {
    numbers_.bufferSegmentCount = defaults.bufferSegmentCount;
  }
  for (std::uint32_t* limit :
       {&numbers_.maxIndexEntries, &numbers_.maxMtEntries, &numbers_.maxForegroundProcesses}) {
    if (*limit <= 1) ++*limit;
  }
  if (workPath_.empty() || dataPath_.empty() || nlpsPath_.empty()) {
    raise(Error::SettingsPathMissing);
  }
  if (!std::binary_search(kLanguages.begin(), kLanguages.end(), numbers_.defaultLanguage)) {
    raise(Error::UnknownLanguage);
  }
}

}  // namespace orn
