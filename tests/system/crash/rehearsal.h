// One operation, played again and again from the same files, with trouble at a chosen step.
#pragma once

#include "tests/system/crash/operations.h"

namespace orn::test {

enum class Target { Worker, Server, Daemon };  // of a kill
enum class Sequel { InstanceStaysUp, Restart, PowerLoss, Deletion };

struct Trouble {
  const char* name;
  Fault fault;
  Sequel sequel;
  bool (*strikesAt)(os::FileOperation);
  Target target = Target::Worker;
};

class Rehearsal {
 public:
  // Plays the operation once without trouble.
  explicit Rehearsal(const Operation& operation);

  const std::vector<FileStep>& steps() const { return steps_; }

  // Expects that the index is then found as before the operation or as after it, the latter if it
  // was acknowledged, and that work goes on without any help but resuming and resetting errors.
  void suffer(const Trouble& trouble, std::size_t step);

 private:
  void begin();
  int processOf(Target target);
  enum class Effect { Present, Absent, Either };
  Effect surviveKill(const Trouble& trouble, std::size_t step);
  Effect surviveDiskFailure(const FileStep& step, bool acknowledged);
  void losePower(std::size_t step);
  // Nothing is resumed: neither a kill nor a failing disk may leave the index suspended.
  void bringBackWhatDied();
  void resetErrors();
  bool victimExists();

  void expectDeletionToLeaveNothing();
  void goOn(Effect effect);
  void expectBeforeOrAfter();
  void expectCountsOf(const Content& content);
  void expectStatusesOfChanges(const Content& now);
  void createAgain();
  void takeFurtherWork(Content content);

  const Operation& operation_;
  CrashSite site_;
  std::vector<FileStep> steps_;
  std::size_t usualFileCount_ = 0;
  int server_ = 0;               // as the operation began
  const char* place_ = nullptr;  // of the victim's directories
};

}  // namespace orn::test
