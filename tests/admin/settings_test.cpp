/*
 * Writes small settings files into a temporary directory and checks what KOVSettings makes of
 * them: corrected numbers, paths chosen for server or client, and the errors for missing or
 * unknown values. Most tests go through read(), which replaces the file, builds the settings for
 * one side and calls init(). Nothing is loaded before init(), so errors of the file appear there,
 * and a second init() works the values out afresh.
 */
#include "code/headers/admin/settings.h"

#include "tests/support/basics.h"

namespace orn::test {
namespace {

class Settings : public testing::Test {
 protected:
  KOVSettings read(const std::string& text, bool server = true) {
    writeFile(directory / kSettingsFileName, text);
    KOVSettings settings(directory.location(), server);
    settings.init();
    return settings;
  }

  TempDirectory directory;
  // The comment line, mixed line ends, blanks around a key, lower case and a blank inside a path
  // are deliberate, so every test also covers them. The text ends inside [instance], so keys
  // appended directly belong to that section.
  const std::string paths = "; paths\n[instance]\r\n ornworksrv = /w o \nORNNLPSSRV=/n\n";
};

TEST_F(Settings, CorrectTheirNumbers) {
  // A value out of range gives the default and not the nearest limit: 1023 becomes 32000, 21
  // becomes 3. MaxMtEntries is reported one higher than set, so 0 gives 1, while -5 falls back to
  // 30.
  const struct {
    const char* text;
    std::uint32_t (KOVSettings::*get)() const;
    std::uint32_t expected;
  } cases[] = {
      {"", &KOVSettings::get_maxIndexEntries, 1000},
      {"", &KOVSettings::get_pidTableCapacity, 60},
      {"[Buffer]\nBufferSegmentSize=1023", &KOVSettings::get_bufferSegmentSize, 32000},
      {"[Buffer]\nBufferSegmentSize=1024", &KOVSettings::get_bufferSegmentSize, 1024},
      {"[Buffer]\nBufferSegmentCount=21", &KOVSettings::get_bufferSegmentCount, 3},
      {"[Buffer]\nBufferSegmentCount=20", &KOVSettings::get_bufferSegmentCount, 20},
      {"[Daemon]\nMaxMtEntries=0", &KOVSettings::get_maxMtEntries, 1},
      {"[Daemon]\nMaxMtEntries=1", &KOVSettings::get_maxMtEntries, 2},
      {"[Daemon]\nMaxMtEntries=-5", &KOVSettings::get_maxMtEntries, 30},
      {"[Daemon]\nMaxBackgroundProcesses=0", &KOVSettings::get_maxBackgroundProcesses, 0},
  };
  for (const auto& c : cases) EXPECT_EQ((read(paths + c.text).*c.get)(), c.expected) << c.text;
}

TEST_F(Settings, CountTheClientTasksWhenEverTheyAreSet) {
  writeFile(directory / kSettingsFileName, paths + "[Daemon]\nMaxForegroundProcesses=4");
  KOVSettings settings(directory.location(), true);
  settings.set_maxTasks(8);
  settings.init();
  EXPECT_EQ(settings.get_pidTableCapacity(), 4 + 30 + 8);
  // The new count replaces the old one and is not added to it: 4 + 30 + 2 = 36.
  settings.set_maxTasks(2);
  settings.init();
  EXPECT_EQ(settings.get_pidTableCapacity(), 4 + 30 + 2);
}

TEST_F(Settings, TakeThePathsOfTheirSide) {
  const KOVSettings server = read(paths + "ORNCONFIGCL=/client");
  // The path gains a closing slash and keeps its inner blank.
  EXPECT_EQ(server.get_workPath().view(), "/w o/");
  // The server ignores ORNCONFIGCL and builds its keys on the directory it was given; the client
  // below builds them on ORNCONFIGCL.
  EXPECT_EQ(server.get_pidTableKey(), KOVSharedKey(directory / "ornmastr.dat", 'D'));

  const KOVSettings client = read(paths + "ORNCONFIGCL=/c\nORNWORKCL=/cw\nORNNLPSCL=/cn", false);
  EXPECT_EQ(client.get_masterBaseKey(), KOVSharedKey("/c/ornmastr.dat", 'E'));
}

TEST_F(Settings, RefuseWhatIsMissingOrUnknown) {
  // Has to come first, because read() creates the file.
  EXPECT_RAISES(KOVSettings(directory.location(), true).init(), Error::FileOpen);
  EXPECT_RAISES(read(paths, false), Error::SettingsPathMissing);
  // An empty path counts as missing, although a server that does not mention ORNDATASRV at all is
  // accepted.
  EXPECT_RAISES(read(paths + "ORNDATASRV="), Error::SettingsPathMissing);
  EXPECT_RAISES(read(paths + "DefaultLanguage=4715"), Error::UnknownLanguage);
  EXPECT_EQ(read(paths + "DefaultLanguage=4714").get_defaultLanguage(), 4714);
}

}  // namespace
}  // namespace orn::test
