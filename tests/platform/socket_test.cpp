#include "platform/os/socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include "tests/support/basics.h"

namespace orn::test {
namespace {

// A peer that always has more ready is never waited for, and must still be out of time.
TEST(Socket, ReadsNoMoreInputOnceItsDeadlineHasPassed) {
  constexpr std::size_t kSent = 3 * 4096;
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  os::Socket reader(os::Descriptor(ends[0]), std::chrono::seconds(10));
  os::Socket writer{os::Descriptor(ends[1])};
  ASSERT_EQ(writer.send(Bytes(kSent, 'x')), 0);
  ASSERT_EQ(writer.flush(), 0);

  reader.setInputDeadline(os::Deadline(std::chrono::hours(1)));
  Bytes first(1);
  ASSERT_EQ(reader.receive(first), 0);
  Bytes readAhead(reader.readAhead().size());
  ASSERT_LT(readAhead.size(), kSent - 1);

  reader.setInputDeadline(os::Deadline(os::Milliseconds(0)));
  EXPECT_EQ(reader.receive(readAhead), 0);
  Bytes rest(kSent - 1 - readAhead.size());  // all there, but too late
  EXPECT_EQ(reader.receive(rest), ETIMEDOUT);
}

}  // namespace
}  // namespace orn::test
