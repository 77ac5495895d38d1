#include "programs/server/connections.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <future>
#include <thread>

#include "platform/services/scope_guard.h"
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

  // Takes the next request as a task would, and keeps its connection for the next one; its size
  // tells whose it was. One that never comes whole fails the test instead of hanging it.
  static std::size_t serveNext(Connections& connections) {
    auto next = std::async(std::launch::async, [&] { return connections.next(); });
    if (next.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      connections.stop();
      ADD_FAILURE() << "no request came whole";
      return 0;
    }
    os::Socket* served = next.get();
    if (served == nullptr) return 0;
    Bytes request(served->readAhead().size());
    EXPECT_EQ(served->receive(request), 0);
    connections.keep(*served);
    return request.size();
  }

  // The size of a request of `size` bytes once it is finished, as the server receives it.
  static std::size_t sent(std::size_t size) {
    std::size_t bytes = 0;
    const Bytes part(size, 'x');
    const auto count = [&](ByteView chunk) { return bytes += chunk.size(), 0; };
    sendInChunks(part, true, 0, count);
    sendInChunks({}, false, 0, count);
    return bytes;
  }

  static void finish(os::Socket& client) {
    ASSERT_EQ(sendInChunks({}, false, 0, [&](ByteView bytes) { return client.send(bytes); }), 0);
    ASSERT_EQ(client.flush(), 0);
  }

  // A client that has gone so long without sending may be dropped for room.
  const ScopedVariable quick{"ORN_TIME_SCALE", "0.1"};
  TempDirectory directory;
  const std::string socketPath = directory / "test.sock";
  std::deque<os::Socket> clients;
};

// The descriptors of the clients that connected first are watched first, so that each test knows
// in which order their requests are read. Room goes to whoever waits for it by dropping the client
// whose bytes came longest ago: here the second, as the first sent more after it.
TEST_F(ServerConnections, DropFirstTheClientsThatHaveGoneLongestWithoutSending) {
  Connections connections(socketPath, 256 * kKiB);
  os::Socket& first = arriving(100 * kKiB);
  os::Socket& second = arriving(100 * kKiB);
  finish(arriving(100));
  serveNext(connections);
  sendPart(first, 10 * kKiB);
  finish(arriving(100));
  serveNext(connections);

  os::Socket& newest = arriving(120 * kKiB);
  finish(newest);
  EXPECT_EQ(serveNext(connections), sent(120 * kKiB));
  EXPECT_TRUE(isOpenNow(first));
  EXPECT_FALSE(isOpenNow(second));
  EXPECT_TRUE(isOpenNow(newest));
}

// One whose bytes wait in its socket has not stopped sending, however long ago it was read: the
// server is behind it.
TEST_F(ServerConnections, PassOverAClientWhoseBytesWaitToBeRead) {
  Connections connections(socketPath, 256 * kKiB);
  os::Socket& sending = arriving(100 * kKiB);
  os::Socket& stopped = arriving(100 * kKiB);
  os::Socket& newest = arriving(0);
  finish(arriving(100));
  serveNext(connections);

  sendPart(newest, 120 * kKiB);
  sendPart(sending, 4 * kKiB);
  finish(newest);
  EXPECT_EQ(serveNext(connections), sent(120 * kKiB));
  EXPECT_TRUE(isOpenNow(sending));
  EXPECT_FALSE(isOpenNow(stopped));
  EXPECT_TRUE(isOpenNow(newest));
}

// When the budget is spent, clients that send without pause wait for room rather than being
// dropped, however many they are, and are served in the order in which their requests began.
TEST_F(ServerConnections, ClientsThatSendWithoutPauseWaitForRoom) {
  Connections connections(socketPath, 256 * kKiB);
  std::vector<os::Socket*> senders;
  for (std::size_t i = 0; i < 6; ++i) {
    senders.push_back(&arriving(100 * kKiB + i));
    finish(*senders.back());
  }
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(serveNext(connections), sent(100 * kKiB + i));
  for (os::Socket* sender : senders) EXPECT_TRUE(isOpenNow(*sender));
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

// A server at its most connections makes room for a new one by dropping the one idle longest, and
// says so in the log, also of the drops that it held back, without waiting for another event.
TEST_F(ServerConnections, MakeRoomForANewConnectionByDroppingTheOneIdleLongest) {
  const std::string log = directory / "log";
  const int stderrBefore = dup(STDERR_FILENO);
  const os::Descriptor logFile(open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  dup2(logFile.get(), STDERR_FILENO);
  const ScopeExit putBack([&] {
    dup2(stderrBefore, STDERR_FILENO);
    close(stderrBefore);
  });

  Connections connections(socketPath, 64 * kKiB, [] { return 3; });
  os::Socket& first = arriving(0);
  finish(first);
  serveNext(connections);
  os::Socket& second = arriving(0);
  finish(second);
  serveNext(connections);
  os::Socket& third = arriving(0);
  finish(third);
  serveNext(connections);

  // The first has been idle longest; the second goes next.
  for (os::Socket* gone : {&first, &second}) {
    os::Socket& late = arriving(0);
    finish(late);
    serveNext(connections);
    EXPECT_FALSE(isOpenNow(*gone));
  }
  EXPECT_TRUE(isOpenNow(third));

  // No task watches once the test has taken its last request, so one does here, for the timer.
  std::jthread task([&] { serveNext(connections); });
  const auto logText = [&] {
    const Bytes bytes = readFile(log);
    return std::string(bytes.begin(), bytes.end());
  };
  const auto linesOfDrops = [&] {
    const std::string text = logText();
    int lines = 0;
    for (std::size_t at = 0;
         (at = text.find("that had been idle or stalled longest", at)) != text.npos; ++at) {
      ++lines;
    }
    return lines;
  };
  // The line comes a second after the first, scaled, and not only when the timer wakes for the
  // requests' own limit of 30 s.
  const auto began = std::chrono::steady_clock::now();
  EXPECT_TRUE(eventually([&] { return linesOfDrops() == 2; })) << logText();
  EXPECT_LT(std::chrono::steady_clock::now() - began, os::scaled(std::chrono::seconds(15)));
  connections.stop();
}

// However many clients are dropped, each kind of drop writes a line a second, which counts them.
TEST(DropLog, WritesALineASecondForEachKindOfDrop) {
  const ScopedVariable quick("ORN_TIME_SCALE", "0.1");
  DropLog log(Connections::kBudget);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 5; ++i) log.dropped(Connections::Why::OverBudget);
  log.dropped(Connections::Why::Stalled);
  log.dropped(Connections::Why::RequestTimeUp);
  log.dropped(Connections::Why::RequestTimeUp);
  log.dropped(Connections::Why::NoMemory);
  for (int i = 0; i < 3; ++i) log.dropped(Connections::Why::ForDescriptors);
  for (int i = 0; i < 2; ++i) log.dropped(Connections::Why::NoDescriptors);
  EXPECT_TRUE(eventually([&] { return !log.flush(); }));
  const std::string lines = testing::internal::GetCapturedStderr();

  EXPECT_EQ(std::ranges::count(lines, '\n'), 10) << lines;
  const struct {
    std::string_view reason;
    int clients;
  } cases[] = {
      {" that had gone longest without sending or taking a reply: the requests and replies that "
       "wait may hold 256 MiB in all",
       5},
      {": the system had no memory for what they sent or were sent", 1},
      {" that had stalled", 1},
      {": the time for a request ran out before the server had read it whole", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(clientsDroppedFor(lines, c.reason), c.clients) << lines;
  EXPECT_NE(lines.find("dropped 4 clients that had gone longest"), std::string::npos) << lines;
  for (const std::string_view line :
       {"dropped a connection that had been idle or stalled longest: the server's descriptors ran "
        "out",
        "dropped 2 connections that had been idle or stalled longest",
        "could not accept new connections 1 time: the server's descriptors ran out, and no "
        "connection was idle; they wait",
        "could not accept new connections 1 time"}) {
    EXPECT_NE(lines.find(line), std::string::npos) << line << "\n" << lines;
  }

  // What is held back when the server ends is written all the same.
  testing::internal::CaptureStderr();
  {
    DropLog ending(Connections::kBudget);
    for (int i = 0; i < 3; ++i) ending.dropped(Connections::Why::Stalled);
  }
  EXPECT_EQ(clientsDroppedFor(testing::internal::GetCapturedStderr(), " that had stalled"), 3);
}

}  // namespace
}  // namespace orn::test
