// A served instance whose programs have the seam preloaded, and which can be taken back in time.
#pragma once

#include <map>
#include <set>

#include "tests/support/recording_library.h"
#include "tests/support/seam_board.h"
#include "tests/support/served_instance.h"

namespace orn::test {

// The documents of an index, each with the word that marks the version of its text.
using Content = std::map<std::string, std::string>;
using IndexView = std::optional<Content>;  // nothing when there is no such index

inline constexpr int kServerTasks = 2;
inline constexpr char kVictim[] = "VICTIM";
inline constexpr char kFirstPlace[] = "first";  // of its directories
inline constexpr char kBystander[] = "OTHER";
inline constexpr char kOld[] = "amber";
inline constexpr char kNew[] = "nickel";
inline constexpr char kDeleted[] = "";           // in a list of changes
inline constexpr char kLongDocument[] = "long";  // too long to be held in memory

// Programs that are started while it lives report to its board.
class PreloadedSeam {
 public:
  PreloadedSeam();
  ~PreloadedSeam();

  SeamBoard& board() const { return *board_; }

 private:
  TempDirectory directory_;
  SeamBoard* board_;
  ScopedVariable boardPath_;
  ScopedVariable preload_;
  ScopedVariable sanitizerOptions_;
};

class CrashSite {
 public:
  CrashSite(KOVIndexType type, const char* libraryService);

  SeamBoard& board() const { return seam_.board(); }
  ServedInstance& instance() { return instance_; }
  Client& client() { return instance_.client(); }
  const RecordingLibrary& library() const { return library_; }

  // The directories of an index are `place`/data and `place`/scratch below the instance.
  void create(const char* index, const char* place);
  void schedule(const Content& changes, const char* index = kVictim);
  void run(KOVEnumFctCode function, const char* index = kVictim) { instance_.run(index, function); }
  void apply(const Content& changes, const char* index = kVictim);  // schedules and updates

  // What searches find. They have to agree with each other.
  IndexView view(const char* index = kVictim);
  std::set<std::string> filesAt(const char* place) const;

  void killEverything();
  void startEverything();
  // Starts the instance from a process that reports to the board; raises when that one fails.
  void startInstanceWatched();
  void awaitEndOf(int process);

  // Both leave everything killed.
  void saveFiles();
  void restoreFiles();

 private:
  std::set<std::string> find(const char* index, const std::string& word);

  KOVIndexType type_;
  const char* libraryService_;
  PreloadedSeam seam_;
  RecordingLibrary library_;
  TempDirectory saved_;
  ServedInstance instance_;
};

}  // namespace orn::test
