// An engine that is signed on to an index without files.
#pragma once

#include "code/eheaders/engine.h"
#include "code/eheaders/session_control_block.h"
#include "tests/support/engine_probes.h"
#include "tests/support/index_directories.h"

namespace orn::test {

class SignedOnEngine : public ::testing::Test {
 protected:
  SignedOnEngine() { signOn(engine); }

  static void signOn(KOVEngine& other) {
    other.init(kGeneration1, kNoGeneration, kDefaultIndexType, KOVIndexID("NEWS"),
               IndexDirectories::kNumber, nullptr);
    other.signOnAndAccess({KOVAccessMode::kIndexing});
  }

  // The return code, and the message id if there is one: "8 RA004".
  std::string send(std::string_view code, std::string_view parameters = {}) {
    const std::string outcome = std::to_string(engine.request(code, ReqParms(parameters)));
    return area.messageId() == "     " ? outcome : outcome + " " + std::string(area.messageId());
  }
  std::vector<std::string> workFiles() const { return filesIn(directories.work.path()); }

  IndexDirectories directories;
  KOVEngine engine;
  SystemCtlBlk& scb = engine.controlBlock();
  RequestArea& area = engine.requestArea();
};

}  // namespace orn::test
