#include "programs/server/connections.h"

#include <gtest/gtest.h>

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
    const Bytes start(size, 'x');
    EXPECT_EQ(sendInChunks(start, true, 0, [&](ByteView bytes) { return client.send(bytes); }), 0);
    EXPECT_EQ(client.flush(), 0);
    return client;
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
TEST_F(ServerConnections, DropFirstTheClientsThatHoldTheMostOfAnUnfinishedRequest) {
  Connections connections(socketPath, 64 * kKiB);
  os::Socket& most = arriving(40 * kKiB);
  os::Socket& little = arriving(8 * kKiB);
  os::Socket& more = arriving(20 * kKiB);
  os::Socket& whole = arriving(100);
  finish(whole);

  // Reading the others brought them over the budget, and the largest had to go.
  serveNext(connections);
  EXPECT_FALSE(isOpenNow(most));
  EXPECT_TRUE(isOpenNow(little));
  EXPECT_TRUE(isOpenNow(more));

  for (os::Socket* client : {&more, &little}) {
    finish(*client);
    serveNext(connections);
  }
  EXPECT_TRUE(isOpenNow(little));
  EXPECT_TRUE(isOpenNow(more));
  EXPECT_TRUE(isOpenNow(whole));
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

}  // namespace
}  // namespace orn::test
