// The controller of an index's queue of scheduled documents.
#pragma once

#include <functional>

#include "code/headers/admin/exclusive_controller.h"

namespace orn {

class KOVUpdateCtr;

// Whoever reads or changes the queue file does so inside a run of this controller. Once the end of
// a run is committed, `stop`, `stopWithError` and `cancel` do not fail: the record tells the truth
// about the queue file, and a mutex that will not be released is no reason to deny it.
class KOVQueueCtr final : public ExclusiveCtr {
 public:
  // One that is made while `update` is started also works on a disabled queue.
  KOVQueueCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler,
              const KOVUpdateCtr& update);

  // Waits for its turn while the queue is busy, and raises 1061 after twelve seconds.
  void start() override;
  void stop() override;
  void cancel() override;
  // The mutex alone keeps the queue's users apart, so a mark that was left behind keeps nobody
  // out. But the size in the record may be behind the queue file, which the run that left the
  // mark had changed. While the queue is free, this takes the size from the file.
  void repair() override;
  int isReady() const override;

  // During a run, the size at its start; afterwards, the last size that this controller knew.
  std::int32_t get_qSize() const;
  // The size that `stop` records. `stopWithError` and `cancel` keep the old one.
  void set_qSize(std::int32_t size) { qSize_ = size; }

  // During a run: keeps the queue to this thread until the result is destroyed, also past a `stop`
  // or `cancel` that fails and so gives the run up. What the run wrote can then still be taken back
  // before anybody else reads it.
  [[nodiscard]] auto holdQueue() {
    requireStarted();
    semaphores().lock(KOV_AT_MUTEX_QUEUE);  // ours already, so this does not wait
    return ScopeExit([this] { letGo(); });
  }

 private:
  // Releases the queue's mutex once. A failure is in the trace, and is not raised: by then the
  // run's end is committed, or the run is failing already, and what the record says stands.
  void letGo();
  // Runs `end`, and passes its failure on only while the end of the run is not on disk.
  void keepCommittedEnd(const std::function<void()>& end);
  void waitForTurn();
  void markStarted() override;
  void markSucceeded() override;
  void commit() override;
  void releaseMutexes() override;

  std::int32_t qSize_ = 0;
  bool updateRunning_;
  bool begun_ = false;         // the start of the run is committed
  bool endCommitted_ = false;  // and then its end, by the `stop` or `cancel` under way
};

}  // namespace orn
