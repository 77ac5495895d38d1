#include <gmock/gmock.h>
#include <sys/socket.h>

#include <csignal>
#include <deque>

#include "code/headers/protocol/chunk_header.h"
#include "platform/os/file.h"
#include "tests/system/wire.h"

namespace orn::test {
namespace {

class Server : public WireTest {
 protected:
  // A client that has sent the start of a request, and is now keeping a task waiting.
  Connection startRequest(ByteView start) {
    Connection client(instance.location());
    client.sendSegment(start, true);
    EXPECT_EQ(client.socket().flush(), 0);
    return client;
  }

  static bool isClosed(Connection& client) {
    return errorOf([&] { client.receiveReply(); }) == static_cast<int>(Error::ConnectionLost);
  }

  const Bytes ping = requestBytes("KOVQSERV", "");
};

TEST_F(Server, SpeaksChunksWithoutAGreeting) {
  Connection client(instance.location());
  const Bytes request =
      hex("00000000 00000000 02000000 23000000 00000000"
          "0005 07D1 E2  0006 07D8 C1 C1  0006 001E C1 00  000D 07D8 C1 D2D6E5D8E2C5D9E5  0005 "
          "07D1 C5");
  // Both are on their way before the first is answered.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(client.socket().send(request), 0);
  for (int i = 0; i < 2; ++i) {
    Bytes reply(34);
    ASSERT_EQ(client.socket().receive(reply), 0);
    EXPECT_EQ(reply, hex("00000000 00000000 02000000 0E000000 00000000"
                         "0007 07D2 C1 0002  0007 07D3 C1 00C8"));
  }
  struct stat status;
  ASSERT_EQ(stat((instance / "orn.sock").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600);
}

TEST_F(Server, TakesARequestCutAnywhere) {
  instance.createFileIndex("DOCS");
  Connection& client = instance.client().connection();
  for (const Bytes& request : {requestBytes("KOVSRCHIDOC", kDocs + "0008 01FE C1 'one'"),
                               requestBytes("KOVQSERV", textItem("0000", std::string(300, 'x')))}) {
    for (const std::uint8_t& byte : request) client.sendSegment({&byte, 1}, true);
    client.sendSegment({}, false);
    EXPECT_EQ(client.receiveReply().code, 0);
  }

  KOVDIDList many;
  for (int i = 0; i < 100'000; ++i) {
    many.add(KOVDocumentID("group\\" + std::to_string(i)), DocumentAction::AddOrReplace);
  }
  instance.client().schedule("DOCS", many);
  EXPECT_EQ(instance.client().counts("DOCS").queued, 100'001);
}

TEST_F(Server, AnswersAMalformedRequestWithItsCodeAndStaysInStep) {
  instance.createFileIndex("DOCS");
  const std::pair<Bytes, int> cases[] = {
      {{}, 116},
      {hex("0005 07D1 E2  0005 07D1 C5"), 116},
      {hex("0005 07D1 E2  0004 07D8 C1"), 116},
      {hex("0005 07D1 E2  0020 07D9 C1 00"), 116},
      {requestBytes("", ""), 116},
      {requestBytes("KOVQSER", ""), 116},
      {requestBytes("KOVQSERVX", ""), 116},
      {requestBytes("KOVGIXIF", "00FF 003C C1 'DOCS'"), 116},
      {requestBytes("KOVGIXIF", textItem("003C", "NINEBYTES")), 116},
      {requestBytes("KOVQADMT", textItem("003C", "$$MSTR$$")), 1013},
      {requestBytes("KOVGIDXS", kDocs + "0007 0000 C1 0006"), 116},
      {requestBytes("KOVSIDXS", kDocs + "0007 0000 C1 0000  0007 0000 C1 0001"), 116},
      {requestBytes("KOVSRCHSIDX", kDocs + "0005 0000 C1"), 116},
      {requestBytes("KOVSRCHIDOC", kDocs + "0006 01FE C1 'a'  0005 07D7 E2"), 424},
      {requestBytes("KOVSRCHIDOC", kDocs + "0006 01FE C1 'a'  0005 01FE C1"), 116},
      {requestBytes("KOVSRCHIDOC", kDocs + textItem("0208", std::string(251, 'a'))), 116},
      {requestBytes("KOVSRCHIDOC", kDocs), 1086},
      {requestBytes("KOVCRIDX", kDocs + textItem("003D", std::string(256, 'a'))), 116},
  };
  Connection& client = instance.client().connection();
  for (const auto& [request, code] : cases) {
    client.sendSegment(request, true);
    client.sendSegment({}, false);
    EXPECT_EQ(client.receiveReply().code, code) << testing::PrintToString(request);
    EXPECT_EQ(client.exchange(ping).code, 0);
  }
  EXPECT_EQ(instance.client().counts("DOCS").queued, 0);
  EXPECT_TRUE(instance.tables().pidTable.isEmpty());
}

TEST_F(Server, ClosesAConnectionWhoseChunksMakeNoSense) {
  Connection client(instance.location());
  ASSERT_EQ(client.socket().send(hex("00000000 00000000 02000000 00800000 00000000")), 0);
  EXPECT_EQ(client.receiveReply().code, 116);
  EXPECT_TRUE(isClosed(client));
}

TEST_F(Server, OneTaskServesEveryoneDespiteIdleVanishedAndStalledClients) {
  instance.createFileIndex("DOCS");
  instance.client().counts("DOCS");
  {
    const ScopedVariable quick("ORN_TIME_SCALE", "0.01");
    instance.startServer(1);
  }
  std::deque<Connection> idle;
  for (int i = 0; i < 40; ++i) idle.emplace_back(instance.location());

  // This command opens the index before it reads on.
  const Bytes setTable =
      requestBytes("KOVSRCHSDIT", kDocs + "FFFF 0811 C1" + std::string(400, '0'));
  startRequest(setTable);
  Connection stalled = startRequest(setTable);
  Connection deaf(instance.location());
  for (int i = 0; i < 2000; ++i) deaf.sendSegment(ping, false);
  ASSERT_EQ(deaf.socket().flush(), 0);

  EXPECT_TRUE(isClosed(stalled));
  for (Connection& client : idle) EXPECT_EQ(client.exchange(ping).code, 0);
  EXPECT_TRUE(eventually([&] { return deaf.socket().send(ping) || deaf.socket().flush(); }));
  EXPECT_TRUE(instance.tables().pidTable.isEmpty());
  EXPECT_THAT(instance.log(), testing::HasSubstr("stalled"));
}

TEST_F(Server, FinishesARunningRequestBeforeItEnds) {
  instance.createFileIndex("DOCS");
  const Bytes request =
      requestBytes("KOVSRCHSDIT", kDocs + textItem("0811", std::string(400, 'x')));
  Connection client = startRequest(ByteView(request).first(300));
  ASSERT_TRUE(eventually([&] { return !instance.tables().pidTable.isEmpty(); }));

  ASSERT_EQ(kill(instance.server().pid(), SIGTERM), 0);
  EXPECT_EQ(client.exchange(ByteView(request).subspan(300)).code, 0);
  EXPECT_EQ(instance.server().wait(), 0);
  EXPECT_RAISES(Connection{instance.location()}, Error::NoServer);
  EXPECT_FALSE(os::exists(instance / kSocketName));
}

TEST_F(Server, RunsOnceForAnInstanceAndStartsAgainAfterAKill) {
  OsClNewSyncProcess second(os::programPath("ornserver"));
  second.addArgument(instance.location().get_value());
  ASSERT_EQ(second.start(), 0);
  EXPECT_EQ(second.exitCode(), 1);
  EXPECT_EQ(Connection(instance.location()).exchange(ping).code, 0);

  instance.server().kill();
  EXPECT_RAISES(Connection{instance.location()}, Error::NoServer);
  instance.startServer();
}

}  // namespace
}  // namespace orn::test
