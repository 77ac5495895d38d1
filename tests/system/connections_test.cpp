#include "programs/server/connections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "tests/support/basics.h"
#include "tests/system/wire.h"

namespace orn::test {
namespace {

class ServerConnections : public testing::Test {
 protected:
  static constexpr std::size_t kKiB = 1024;

  // A client that has sent this much of a request, and waits to send the rest.
  os::Socket& arriving(std::size_t size) {
    os::Socket& client = clients.emplace_back();
    EXPECT_EQ(client.connect(socketPath), 0);
    if (size > 0) sendPart(client, size);
    return client;
  }

  static void sendPart(os::Socket& client, std::size_t size) {
    const Bytes part(size, 'x');
    EXPECT_EQ(sendInChunks(part, true, 0, [&](ByteView bytes) { return client.send(bytes); }), 0);
    EXPECT_EQ(client.flush(), 0);
  }

  // Takes the next request as a task would, and keeps its connection for the next one.
  static void serveNext(Connections& connections) {
    os::Socket* served = connections.next();
    ASSERT_NE(served, nullptr);
    Bytes request(served->readAhead().size());
    ASSERT_EQ(served->receive(request), 0);
    connections.keep(*served);
  }

  static void finish(os::Socket& client) {
    ASSERT_EQ(sendInChunks({}, false, 0, [&](ByteView bytes) { return client.send(bytes); }), 0);
    ASSERT_EQ(client.flush(), 0);
  }

  TempDirectory directory;
  const std::string socketPath = directory / "test.sock";
  std::deque<os::Socket> clients;
};

// The descriptors of the clients that connected first are watched first, so that each test knows
// in which order their requests are read.
TEST_F(ServerConnections, DropFirstTheClientsThatHaveGoneLongestWithoutSending) {
  Connections connections(socketPath, 64 * kKiB);
  os::Socket& first = arriving(12 * kKiB);
  os::Socket& second = arriving(12 * kKiB);
  os::Socket& newest = arriving(40 * kKiB);
  os::Socket& whole = arriving(100);
  finish(whole);

  // Reading the newest, and largest, brought them over the budget: the first had to go.
  serveNext(connections);
  EXPECT_FALSE(isOpenNow(first));
  EXPECT_TRUE(isOpenNow(second));
  EXPECT_TRUE(isOpenNow(newest));

  for (os::Socket* client : {&newest, &second}) {
    finish(*client);
    serveNext(connections);
  }
  EXPECT_TRUE(isOpenNow(second));
  EXPECT_TRUE(isOpenNow(newest));
  EXPECT_TRUE(isOpenNow(whole));
}

// One whose bytes wait in its socket has not stopped sending, however long ago it was read: the
// server is behind it.
TEST_F(ServerConnections, PassOverAClientWhoseBytesWaitToBeRead) {
  Connections connections(socketPath, 64 * kKiB);
  os::Socket& sending = arriving(12 * kKiB);
  os::Socket& stopped = arriving(12 * kKiB);
  os::Socket& newest = arriving(0);
  finish(arriving(100));
  serveNext(connections);

  // The newest is read first, as it sent first.
  sendPart(newest, 36 * kKiB);
  sendPart(sending, 4 * kKiB);
  finish(arriving(100));
  serveNext(connections);
  EXPECT_TRUE(isOpenNow(sending));
  EXPECT_FALSE(isOpenNow(stopped));
  EXPECT_TRUE(isOpenNow(newest));
}

// Once a request has gone to a task, the room of the idle connection is given back.
TEST_F(ServerConnections, AnIdleConnectionTakesNothingOfTheBudget) {
  Connections connections(socketPath, 64 * kKiB);
  std::vector<os::Socket*> idle;
  for (int i = 0; i < 4; ++i) {
    os::Socket& client = arriving(40 * kKiB);
    finish(client);
    serveNext(connections);
    idle.push_back(&client);
  }
  os::Socket& arrivingNow = arriving(40 * kKiB);
  finish(arriving(100));
  serveNext(connections);
  EXPECT_TRUE(isOpenNow(arrivingNow));
  for (os::Socket* client : idle) EXPECT_TRUE(isOpenNow(*client));
}

// However many clients are dropped, each kind of drop writes a line a second, which counts them.
TEST(DropLog, WritesALineASecondForEachKindOfDrop) {
  const ScopedVariable quick("ORN_TIME_SCALE", "0.1");
  DropLog log(Connections::kRequestBudget);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 5; ++i) log.dropped(Connections::Why::OverBudget);
  log.dropped(Connections::Why::Stalled);
  log.dropped(Connections::Why::RequestTimeUp);
  log.dropped(Connections::Why::RequestTimeUp);
  EXPECT_TRUE(eventually([&] { return !log.flush(); }));
  const std::string lines = testing::internal::GetCapturedStderr();

  EXPECT_EQ(std::ranges::count(lines, '\n'), 5) << lines;
  const struct {
    std::string_view reason;
    int clients;
  } cases[] = {
      {" that had gone longest without sending: the requests that are arriving may hold 256 MiB "
       "in all",
       5},
      {" that had stalled", 1},
      {": the time for a request ran out before the server had read it whole", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(clientsDroppedFor(lines, c.reason), c.clients) << lines;
  EXPECT_NE(lines.find("dropped 4 clients that had gone longest"), std::string::npos) << lines;

  // What is held back when the server ends is written all the same.
  testing::internal::CaptureStderr();
  {
    DropLog ending(Connections::kRequestBudget);
    for (int i = 0; i < 3; ++i) ending.dropped(Connections::Why::Stalled);
  }
  EXPECT_EQ(clientsDroppedFor(testing::internal::GetCapturedStderr(), " that had stalled"), 3);
}

}  // namespace
}  // namespace orn::test
