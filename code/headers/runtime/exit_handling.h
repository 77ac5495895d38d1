// What the signal wrapper needs of the environment.
#pragma once

namespace orn {

class ExitHandling {
 public:
  // Gives back what the calling thread holds of the instance's shared state.
  virtual void doExitHandling() = 0;

 protected:
  ~ExitHandling() = default;
};

}  // namespace orn
