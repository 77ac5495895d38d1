// Starting the background program for an update, a reorganisation or a clean-up.
#pragma once

namespace orn {

class KOVFktCtr;
class KOVIndexCatalogEntryProxy;
class KOVQZEnvironment;

// Lives on its caller's stack for one start: `init`, then `start`. The destructor gives back what
// a start that did not come about has claimed.
class KOVFuncProcess {
 public:
  KOVFuncProcess(const KOVQZEnvironment& environment, KOVIndexCatalogEntryProxy& index)
      : index_(index), environment_(environment) {}
  // The copy holds no claims.
  KOVFuncProcess(const KOVFuncProcess& other) : KOVFuncProcess(other.environment_, other.index_) {}
  KOVFuncProcess& operator=(const KOVFuncProcess&) = delete;
  virtual ~KOVFuncProcess();

  // Raises what the function's controller has against a run. Then claims the index's handshake
  // (1061 after a minute) and a background place (1038, 1039, 1111, 1112).
  void init();
  // Runs the program with the instance, the function and the index as arguments (1129), and
  // returns once it has opened the index (1061 after a minute).
  void start();

  virtual const char* get_program() const = 0;
  virtual const char* get_function() const = 0;
  virtual KOVFktCtr& get_controller() const = 0;

 protected:
  static constexpr char kBackgroundProgram[] = "ornqzbck.exe";

  KOVIndexCatalogEntryProxy& index_;

 private:
  const KOVQZEnvironment& environment_;
  bool claimsHandshake_ = false;
  bool claimsPlace_ = false;
};

class KOVReorgProcess final : public KOVFuncProcess {
 public:
  using KOVFuncProcess::KOVFuncProcess;
  const char* get_program() const override { return kBackgroundProgram; }
  const char* get_function() const override { return "REORG"; }
  KOVFktCtr& get_controller() const override;
};

class KOVUpdateProcess final : public KOVFuncProcess {
 public:
  using KOVFuncProcess::KOVFuncProcess;
  const char* get_program() const override { return kBackgroundProgram; }
  const char* get_function() const override { return "UPDATE"; }
  KOVFktCtr& get_controller() const override;
};

class KOVCleanUpProcess final : public KOVFuncProcess {
 public:
  using KOVFuncProcess::KOVFuncProcess;
  const char* get_program() const override { return kBackgroundProgram; }
  const char* get_function() const override { return "CLEANUP"; }
  KOVFktCtr& get_controller() const override;
};

}  // namespace orn
