// What the fuzz targets share.
#include "tests/fuzz/target.h"

#include <cerrno>
#include <ctime>

#include "code/headers/protocol/stream_buffer.h"
#include "code/headers/search/search_command.h"

namespace orn::test {
namespace {

// A count instead of a flag lets WholeSecondsLeftOut objects nest: the whole seconds come back
// when the last one on this thread is gone. Other threads keep their full sleeps.
thread_local int wholeSecondsLeftOut = 0;

}  // namespace

WholeSecondsLeftOut::WholeSecondsLeftOut() { ++wholeSecondsLeftOut; }
WholeSecondsLeftOut::~WholeSecondsLeftOut() { --wholeSecondsLeftOut; }

void require(bool holds, const char* promise) {
  if (!holds) throw std::logic_error(std::string("broken: ") + promise);
}

bool succeeds(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const KOVException& error) {
    // Rethrown, so that it leaves the target's run as a fault. Exceptions of other types, such as
    // the one from require, are not caught here at all.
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
  // Execute can fail by an exception or by its code. succeeds sees an internal error only in the
  // first; this line covers the second. After an exception, code is still 0 and `answered` alone
  // makes the result false.
  require(code != static_cast<std::uint16_t>(Error::Internal), "no internal error");
  return answered && code == 0;
}

}  // namespace orn::test

// Every sleep of the product comes here, as std::this_thread::sleep_for calls it.
extern "C" int nanosleep(const timespec* duration, timespec* rest) {
  // With an object alive, 2.5 seconds become 0.5.
  const timespec kept{orn::test::wholeSecondsLeftOut > 0 ? 0 : duration->tv_sec, duration->tv_nsec};
  const int error = clock_nanosleep(CLOCK_MONOTONIC, 0, &kept, rest);
  if (error == 0) return 0;
  // clock_nanosleep returns its error, while callers of nanosleep look for -1 and errno.
  errno = error;
  return -1;
}
