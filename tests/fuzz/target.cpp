// What the fuzz targets share.
#include "tests/fuzz/target.h"

#include "code/headers/protocol/stream_buffer.h"
#include "code/headers/search/search_command.h"

namespace orn::test {

void require(bool holds, const char* promise) {
  if (!holds) throw std::logic_error(std::string("broken: ") + promise);
}

bool succeeds(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const KOVException& error) {
    if (error.code() == Error::Internal) throw;
    return false;
  }
}

bool searchSucceeds(KOVQZEnvironment& environment, ByteView commandData) {
  KOVDsBuffer in(nullptr, commandData, false);
  KOVNormalBuffer out;
  std::uint16_t code = 0;
  const bool answered =
      succeeds([&] { code = KOVCmdSearch(environment, nullptr, false).Execute(in, out); });
  require(code != static_cast<std::uint16_t>(Error::Internal), "no internal error");
  return answered && code == 0;
}

}  // namespace orn::test
