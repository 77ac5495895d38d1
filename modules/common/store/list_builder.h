// The modules' side of a collection and of a reorganisation: the exits in which they write their
// part of the new generation.
#pragma once

#include <optional>

#include "code/headers/indexing/engine_interface.h"
#include "modules/common/store/inverter.h"

namespace orn {

class ListBuilder : public KOVIndexEngineInterface {
 public:
  // Takes the documents of the running collection.
  Inverter& inverter() { return *inverter_; }

 protected:
  // Whether a key without documents stays in the dictionary, behind the key `lastKept`.
  virtual bool keepsEmptyList(std::u16string_view /*key*/, std::u16string_view /*lastKept*/) const {
    return false;
  }
  // The lists of the target generation are on disk, and all data sets are closed.
  virtual void listsWritten() {}

 private:
  void startCollectionExit() override;
  void endCollectionExit1(Pavseqrb& result, Pavseqrb& check) override;
  void endCollectionExit4(Pavseqrb& result, Pavseqrb& check) override;
  void reorgExit1(Pavrcpo& control, ReasonId& reason, Pavalct& table) override;

  void writeCollection();
  void writeGeneration(ListSources sources);

  std::optional<Inverter> inverter_;
};

}  // namespace orn
