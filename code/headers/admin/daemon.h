// Bringing an instance up and down.
#pragma once

#include <memory>

namespace orn {

class KOVSettings;
class KOVShTablesContainer;

// An instance runs while its daemon, ornqzdem, holds the shared objects and answers the mailbox.
class KOVDaemon {
 public:
  // The settings have been read, and outlive this object.
  explicit KOVDaemon(const KOVSettings& settings);
  ~KOVDaemon();

  // Gets at the master mutex (1103). The other operations do this when they need to.
  void init();
  // Whether the daemon answers. When only other processes are left of the instance, finding out
  // takes ten seconds.
  bool isRunning();

  // Creates the shared tables, loads the catalog and starts the daemon; or sets `running` to 1 when
  // that answers already. Raises 1136 while processes of an earlier run are still attached, 1000,
  // 1002 or 1004 for a bad master file, and 1129 or 1061 when the daemon does not come up.
  void start(int& running);
  // Refuses new users, kills the background programs, and returns when the daemon has ended. Takes
  // six seconds, and is no failure on an instance that is not running.
  void stop();

 private:
  void createTables();
  bool tryToCreateTables();
  void loadCatalog();
  void startDaemonProgram();
  void markStopping();
  void killBackgrounds();
  void endDaemonProgram();

  const KOVSettings& settings_;
  std::unique_ptr<KOVShTablesContainer> tables_;
};

}  // namespace orn
