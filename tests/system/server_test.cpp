#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "code/headers/protocol/chunk_header.h"
#include "code/headers/protocol/client_slots.h"
#include "platform/os/file.h"
#include "platform/services/scope_guard.h"
#include "programs/server/connections.h"
#include "tests/support/query_items.h"
#include "tests/system/crowd/holdings.h"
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

  // Whether a task is at work on a request.
  bool isServing() {
    KOVShGlobalEntryList slots(KOVSharedKey(instance.location() + kSocketName), instance.location(),
                               0);
    slots.init(KOV_ACCESS_ATTACH);
    for (const auto& cursor : KOVShGlobalEntryList::LiveSlots(slots)) {
      if (slots.elementAt(cursor).get_status() == KOVCommStatus::Serving) return true;
    }
    return false;
  }

  // One chunk of `data`, behind its header.
  static Bytes chunkOf(ByteView data, bool moreSegments = false, bool moreChunks = false) {
    const auto header = ChunkHeader{.moreSegments = moreSegments,
                                    .moreChunks = moreChunks,
                                    .length = static_cast<std::uint32_t>(data.size())}
                            .encode();
    Bytes bytes(header.begin(), header.end());
    appendBytes(bytes, data);
    return bytes;
  }

  // A whole request as one chunk, ready to be cut anywhere.
  static Bytes inOneChunk(ByteView request) { return chunkOf(request); }

  // A search of DOCS, for at most `most` documents.
  static Bytes searchFor(std::string_view text, int most = 100) {
    Request request(command::kSearch);
    request.data().putFlag(Item{});
    request.data().putChars(Item::IndexName, "DOCS");
    request.data().putFlag(Item{});
    request.data().put(
        asText(queryItems("most=" + std::to_string(most) +
                          " ccsid=100 lang=6011 arg{ text=" + std::string(text) + " }")));
    const ByteView finished = request.finish();
    return Bytes(finished.begin(), finished.end());
  }

  // DOCS, where a search for "found" with kLongReply hits has a reply of some 1.7 MB, far more
  // than the socket holds.
  static constexpr int kLongReply = 8000;
  void indexDocumentsWithALongReply() {
    instance.createFileIndex("DOCS");
    std::vector<std::pair<std::string, std::string>> documents;
    for (int i = 0; i < kLongReply; ++i) {
      documents.emplace_back(std::string(200, 'd') + std::to_string(i), "found");
    }
    instance.addDocuments("DOCS", documents);
    instance.run("DOCS");
  }

  static bool isClosed(Connection& client) {
    return errorOf([&] { client.receiveReply(); }) == static_cast<int>(Error::ConnectionLost);
  }

  const Bytes ping = requestBytes("KOVQSERV", "");
  static constexpr std::string_view kTimeUp =
      ": the time for a request ran out before the server had read it whole";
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

TEST_F(Server, PassesOverEmptyChunksButNotForEver) {
  {
    const ScopedVariable quick("ORN_TIME_SCALE", "0.01");
    instance.startServer(1);
  }
  const auto chunk = [](bool moreSegments, bool moreChunks, ByteView data = {}) {
    return chunkOf(data, moreSegments, moreChunks);
  };
  // An empty segment, and then the ping in two with empty chunks before, among and after its parts.
  const std::size_t half = ping.size() / 2;
  const Bytes empty = hex("01000000 01000000 02000000 00000000 00000000");
  Bytes request = empty;
  for (const Bytes& part :
       {chunk(true, false), chunk(true, true, ByteView(ping).first(half)), empty,
        chunk(true, false), chunk(false, true), chunk(false, true, ByteView(ping).subspan(half)),
        chunk(false, true), chunk(false, false)}) {
    appendBytes(request, part);
  }
  Connection client(instance.location());
  ASSERT_EQ(client.socket().send(request), 0);
  EXPECT_EQ(client.receiveReply().code, 0);

  // A client that sends nothing else is dropped when the time for its request is up, also when it
  // always has more ready, so that the server never waits for it: empty segments take the server
  // longer to read than the client to send, and a large socket buffer, where the system allows one,
  // keeps enough of them waiting through every pause of the client.
  Bytes endless;
  for (int i = 0; i < 4096; ++i) appendBytes(endless, chunk(true, false));
  const int room = 4 << 20;
  setsockopt(client.socket().descriptor(), SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  int error = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (error == 0 && std::chrono::steady_clock::now() < giveUp) {
    error = client.socket().send(endless);
    if (error == 0) error = client.socket().flush();
  }
  EXPECT_NE(error, 0);
  EXPECT_EQ(Connection(instance.location()).exchange(ping).code, 0);
}

TEST_F(Server, ClientsWhoseRequestsTrickleInTakeNoTask) {
  instance.startServer(2);
  const Bytes request = requestBytes("KOVQSERV", textItem("0000", std::string(300, 'x')));
  const Bytes chunk = inOneChunk(request);
  std::deque<Connection> trickling;
  for (int i = 0; i < 10; ++i) {
    Connection& client = trickling.emplace_back(instance.location());
    ASSERT_EQ(client.socket().send(ByteView(chunk).first(100)), 0);
    ASSERT_EQ(client.socket().flush(), 0);
  }
  for (std::size_t at = 100; at < 103; ++at) {
    for (Connection& client : trickling) {
      ASSERT_EQ(client.socket().send(ByteView(chunk).subspan(at, 1)), 0);
      ASSERT_EQ(client.socket().flush(), 0);
    }
  }

  // Far shorter than the limit that a task waiting for them would keep to.
  os::Socket quick({}, std::chrono::seconds(15));
  ASSERT_EQ(quick.connect(instance.location() + kSocketName), 0);
  ASSERT_EQ(sendInChunks(ping, false, 0, [&](ByteView bytes) { return quick.send(bytes); }), 0);
  ChunkHeader::Encoded reply;
  ASSERT_EQ(quick.receive(reply), 0);
  EXPECT_EQ(ChunkHeader::decode(reply).value, 0);

  Connection& last = trickling.back();
  ASSERT_EQ(last.socket().send(ByteView(chunk).subspan(103)), 0);
  EXPECT_EQ(last.receiveReply().code, 0);
}

TEST_F(Server, DropsAClientWhoseRequestIsNotWholeInTime) {
  {
    const ScopedVariable quick("ORN_TIME_SCALE", "0.01");
    instance.startServer(1);
  }
  const Bytes chunk = inOneChunk(requestBytes("KOVQSERV", textItem("0000", std::string(300, 'x'))));
  // This one's limit runs out first, but its request is whole before then: the server must go on
  // to watch the other's limit.
  const Bytes early = inOneChunk(ping);
  Connection punctual(instance.location());
  ASSERT_EQ(punctual.socket().send(ByteView(early).first(1)), 0);
  ASSERT_EQ(punctual.socket().flush(), 0);

  Connection client(instance.location());
  // Every byte comes well within the limit for a stall, but the request as a whole is late.
  int error = 0;
  for (std::size_t at = 0; at < chunk.size() && error == 0; ++at) {
    os::sleepFor(std::chrono::milliseconds(50));
    error = client.socket().send(ByteView(chunk).subspan(at, 1));
    if (error == 0) error = client.socket().flush();
    if (at == 1) {
      ASSERT_EQ(punctual.socket().send(ByteView(early).subspan(1)), 0);
      ASSERT_EQ(punctual.socket().flush(), 0);
      EXPECT_EQ(punctual.receiveReply().code, 0);
    }
  }
  EXPECT_NE(error, 0);
  EXPECT_EQ(Connection(instance.location()).exchange(ping).code, 0);

  // Longer than a task would have taken once; it waits for the rest all the same.
  const Bytes longRequest = paddedPing(1'200'000);
  Connection waiting = startRequest(ByteView(longRequest).first((1 << 20) + 100'000));
  EXPECT_TRUE(isClosed(waiting));
  // Neither had stalled: they went on sending, or would have.
  const std::string log = instance.log();
  EXPECT_THAT(log, testing::Not(testing::HasSubstr("stalled")));
  EXPECT_EQ(clientsDroppedFor(log, kTimeUp), 2);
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

// Clients that come and go in every way at once, each seeded. None of them may cost the server a
// descriptor, and everyone who asks in step is answered.
TEST_F(Server, ForgetsEveryClientOfACrowdThatComesAndGoes) {
  {
    const ScopedVariable quick("ORN_TIME_SCALE", "0.01");
    instance.startServer(4);
  }
  const int server = instance.server().pid();
  // Its listener and the fixture's client. A client that gave up on the server's first moments
  // may not be gone yet.
  ASSERT_TRUE(eventually([&] {
    return std::ranges::count_if(descriptorsOf(server), [](const std::string& target) {
             return target.starts_with("socket:");
           }) == 2;
  }));
  const std::vector<std::string> before = descriptorsOf(server);
  const Bytes chunk = inOneChunk(ping);

  const auto crowd = [&](unsigned seed) {
    std::mt19937 random(seed);
    for (int round = 0; round < 25; ++round) {
      Connection client(instance.location());
      switch (random() % 6) {
        case 0: {  // several requests, one behind the other, and then their replies
          const unsigned count = 1 + random() % 4;
          for (unsigned i = 0; i < count; ++i) ASSERT_EQ(client.socket().send(chunk), 0);
          ASSERT_EQ(client.socket().flush(), 0);
          for (unsigned i = 0; i < count; ++i) EXPECT_EQ(client.receiveReply().code, 0);
          break;
        }
        case 1: {  // cut in pieces
          for (std::size_t at = 0; at < chunk.size();) {
            const std::size_t piece = std::min<std::size_t>(1 + random() % 12, chunk.size() - at);
            ASSERT_EQ(client.socket().send(ByteView(chunk).subspan(at, piece)), 0);
            ASSERT_EQ(client.socket().flush(), 0);
            at += piece;
          }
          EXPECT_EQ(client.receiveReply().code, 0);
          break;
        }
        case 2:  // vanishes halfway
          ASSERT_EQ(client.socket().send(ByteView(chunk).first(random() % chunk.size())), 0);
          ASSERT_EQ(client.socket().flush(), 0);
          break;
        case 3:  // vanishes before its reply
          ASSERT_EQ(client.socket().send(chunk), 0);
          ASSERT_EQ(client.socket().flush(), 0);
          break;
        case 4:  // stays, but its request is never whole
          ASSERT_EQ(client.socket().send(ByteView(chunk).first(1 + random() % (chunk.size() - 1))),
                    0);
          ASSERT_EQ(client.socket().flush(), 0);
          EXPECT_TRUE(isClosed(client));
          break;
        default:  // comes, and asks
          EXPECT_EQ(client.exchange(ping).code, 0);
      }
    }
  };
  std::vector<std::jthread> clients;
  for (unsigned seed = 1; seed <= 6; ++seed) clients.emplace_back(crowd, seed);
  clients.clear();

  EXPECT_EQ(Connection(instance.location()).exchange(ping).code, 0);
  // Once more on a miss, to show which ones differ.
  if (!eventually([&] { return descriptorsOf(server) == before; })) {
    EXPECT_THAT(descriptorsOf(server), testing::ContainerEq(before));
  }
}

// A server that cannot take another connection waits for a descriptor to come free, and does not
// spend its time trying again and again.
TEST_F(Server, WaitsQuietlyForADescriptorWhenItHasNoneLeft) {
  instance.startServer(2);
  const int server = instance.server().pid();
  // Below which the server has just this many numbers free for descriptors.
  const auto roomFor = [&](int count) {
    std::set<int> open;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(server) + "/fd")) {
      open.insert(std::stoi(entry.path().filename()));
    }
    int number = 0;
    for (; count > 0; ++number) count -= open.contains(number) ? 0 : 1;
    return number;
  };
  const auto timeSpent = [&] {
    std::ifstream fields("/proc/" + std::to_string(server) + "/stat");
    // The user and system times are the 14th and 15th fields, after the name in parentheses.
    std::string field;
    while (fields >> field && field.back() != ')') {
    }
    for (int i = 3; i < 14; ++i) fields >> field;
    long user = 0, system = 0;
    fields >> user >> system;
    return user + system;
  };
  std::deque<Connection> clients;
  clients.emplace_back(instance.location());
  ASSERT_EQ(clients.back().exchange(ping).code, 0);
  rlimit limit{};
  ASSERT_EQ(prlimit(server, RLIMIT_NOFILE, nullptr, &limit), 0);
  limit.rlim_cur = roomFor(2);
  ASSERT_EQ(prlimit(server, RLIMIT_NOFILE, &limit, nullptr), 0);
  for (int i = 0; i < 2; ++i) {
    clients.emplace_back(instance.location());
    ASSERT_EQ(clients.back().exchange(ping).code, 0);
  }
  // The socket takes this one, but the server cannot.
  Connection waiting(instance.location());
  waiting.sendSegment(ping, false);
  ASSERT_EQ(waiting.socket().flush(), 0);

  const long spentBefore = timeSpent();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(timeSpent() - spentBefore, sysconf(_SC_CLK_TCK) / 10);
  clients.pop_front();
  EXPECT_EQ(waiting.receiveReply().code, 0);
}

// A long request, read ahead whole, leaves its connection holding no more than a short one does.
TEST_F(Server, AnIdleConnectionDoesNotKeepTheRoomOfItsLongRequest) {
  if (!kMemoryIsTelling) GTEST_SKIP() << "a sanitizer holds freed memory back";
  instance.startServer(1);
  std::string items;
  for (int i = 0; i < 14; ++i) items += textItem("0000", std::string(60'000, 'x'));
  const Bytes request = requestBytes("KOVQSERV", items);
  ASSERT_LT(request.size(), 1U << 20);

  std::deque<Connection> idle;
  idle.emplace_back(instance.location());
  EXPECT_EQ(idle.back().exchange(request).code, 0);
  const long before = privateKilobytesOf(instance.server().pid());
  for (int i = 0; i < 40; ++i) {
    idle.emplace_back(instance.location());
    EXPECT_EQ(idle.back().exchange(request).code, 0);
  }
  // Each would hold about a MiB.
  EXPECT_LT(privateKilobytesOf(instance.server().pid()) - before, 10'000);
}

// Nor of its reply: a connection that has taken a reply of some 80 KB and waits holds none of it.
TEST_F(Server, AnIdleConnectionDoesNotKeepTheRoomOfItsReply) {
  if (!kMemoryIsTelling) GTEST_SKIP() << "a sanitizer holds freed memory back";
  indexDocumentsWithALongReply();
  instance.startServer(1);
  const Bytes search = searchFor("found", 400);
  std::deque<Connection> idle;
  idle.emplace_back(instance.location());
  ASSERT_EQ(idle.back().exchange(search).code, 0);
  const long before = privateKilobytesOf(instance.server().pid());
  for (int i = 0; i < 500; ++i) {
    idle.emplace_back(instance.location());
    ASSERT_EQ(idle.back().exchange(search).code, 0);
  }
  // Each would hold 32 KiB or more.
  EXPECT_LT(privateKilobytesOf(instance.server().pid()) - before, 10'000);
}

// Clients that each send most of a MiB of a request, and then nothing, cannot make the server hold
// more than its budget: those that went quiet first are dropped, in a few lines of the log, a
// search is answered at once, and the memory of the others is given back once they have gone.
TEST_F(Server, KeepsTheRequestsThatAreArrivingWithinItsBudget) {
  instance.createFileIndex("DOCS");
  instance.addDocuments("DOCS", {{"a.txt", "found"}});
  instance.run("DOCS");
  instance.startServer(8);
  const int server = instance.server().pid();
  const long idle = privateKilobytesOf(server);
  const auto began = std::chrono::steady_clock::now();
  constexpr std::size_t kBudget = std::size_t{256} << 20;
  constexpr std::size_t kSent = (1 << 20) - 40 * 1024;
  // So many that what the heap of each task once held would show.
  constexpr int kCrowd = 1000;
  static_assert(kCrowd * kSent > kBudget);
  const Bytes start(kSent, 'x');
  std::deque<os::Socket> crowd;
  for (int i = 0; i < kCrowd; ++i) {
    os::Socket& client = crowd.emplace_back();
    ASSERT_EQ(client.connect(instance.location() + kSocketName), 0);
    // The server may drop it while it sends.
    (void)sendInChunks(start, true, 0, [&](ByteView bytes) { return client.send(bytes); });
    (void)client.flush();
  }

  const Reply found = Connection(instance.location()).exchange(searchFor("found"));
  EXPECT_EQ(found.code, 0);
  EXPECT_THAT(asText(found.data), testing::HasSubstr("a.txt"));
  const auto stillOpen = [&] { return std::ranges::count_if(crowd, isOpenNow); };
  EXPECT_TRUE(eventually([&] { return stillOpen() <= static_cast<long>(kBudget / kSent); }));
  EXPECT_GE(stillOpen(), static_cast<long>(kBudget / (2 * kSent)));
  if (kMemoryIsTelling) {
    EXPECT_LT(privateKilobytesOf(server) - idle, static_cast<long>(kBudget >> 10) + 40'000);
  }

  // A line for the first, and one for each second after it.
  constexpr std::string_view kQuiet = " that had gone longest without sending";
  EXPECT_TRUE(eventually(
      [&] { return clientsDroppedFor(instance.log(), kQuiet) == kCrowd - stillOpen(); }));
  const std::string log = instance.log();
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = log.find(kQuiet, at)) != std::string::npos; ++at) ++lines;
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began);
  EXPECT_LE(lines, 2 + static_cast<std::size_t>(seconds.count())) << log;

  crowd.clear();
  if (kMemoryIsTelling) {
    EXPECT_TRUE(eventually([&] { return privateKilobytesOf(server) - idle < 40'000; }));
  }
}

// Clients that all keep sending, a piece each in turn, each look as if the server were behind
// them. The server drops some of them while other tasks read them, and goes on answering.
TEST_F(Server, StaysWholeWhileEveryClientKeepsSending) {
  instance.startServer(8);
  constexpr int kSenders = 8;
  constexpr int kEach = 60;
  constexpr std::size_t kPiece = 16 * 1024;
  Bytes stream;
  (void)sendInChunks(Bytes(900'000, 'x'), true, 0, [&](ByteView bytes) {
    appendBytes(stream, bytes);
    return 0;
  });
  std::atomic<bool> stop = false;
  std::vector<std::jthread> senders;
  const ScopeExit stopSending([&] { stop = true; });  // before they are joined, however this ends
  for (int i = 0; i < kSenders; ++i) {
    senders.emplace_back([&] {
      while (!stop) {
        std::deque<os::Socket> crowd;
        for (int j = 0; j < kEach; ++j) {
          (void)crowd.emplace_back(os::Descriptor(), std::chrono::seconds(10))
              .connect(instance.location() + kSocketName);
        }
        for (std::size_t at = 0; at < stream.size() && !stop; at += kPiece) {
          const ByteView piece = ByteView(stream).subspan(at, std::min(kPiece, stream.size() - at));
          for (os::Socket& client : crowd) (void)(client.send(piece) || client.flush());
        }
      }
    });
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(longForm() ? 30 : 3);
  while (std::chrono::steady_clock::now() < until) {
    ASSERT_EQ(Connection(instance.location()).exchange(ping).code, 0);
  }
  stop = true;
  senders.clear();
  EXPECT_EQ(Connection(instance.location()).exchange(ping).code, 0);
}

// A request that is still arriving has not begun, and ends with the server.
TEST_F(Server, FinishesARunningRequestBeforeItEnds) {
  // So long that a task takes it before it is whole.
  const Bytes request = paddedPing(Connections::kMostCollected + 100'000);
  const std::size_t start = Connections::kMostCollected + 50'000;
  Connection client(instance.location());
  // In segments, which hold 16 MiB at most.
  for (std::size_t at = 0; at < start; at += 8 << 20) {
    client.sendSegment(ByteView(request).subspan(at, std::min<std::size_t>(8 << 20, start - at)),
                       true);
  }
  ASSERT_EQ(client.socket().flush(), 0);
  ASSERT_TRUE(eventually([&] { return isServing(); }));
  Connection arriving = startRequest(ByteView(ping).first(10));

  ASSERT_EQ(kill(instance.server().pid(), SIGTERM), 0);
  EXPECT_EQ(client.exchange(ByteView(request).subspan(start)).code, 0);
  EXPECT_TRUE(isClosed(arriving));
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

// Segments of several chunks, a last segment with no data, and requests sent one behind the other.
TEST_F(Server, TakesEveryFormOfRequestThatTheWireAllows) {
  const auto chunk = chunkOf;
  const ByteView p(ping);
  Bytes wire = chunk(p.first(10), true, false);
  appendBytes(wire, chunk(p.subspan(10, 5), true, true));
  appendBytes(wire, chunk(p.subspan(15), true, false));
  appendBytes(wire, chunk({}, false, false));
  appendBytes(wire, chunk(p, false, false));
  const Bytes third = chunk(p, false, false);
  // The third ends with the header of its only chunk, and its data come later.
  appendBytes(wire, ByteView(third).first(20));
  Connection client(instance.location());
  ASSERT_EQ(client.socket().send(wire), 0);
  ASSERT_EQ(client.socket().flush(), 0);
  EXPECT_EQ(client.receiveReply().code, 0);
  EXPECT_EQ(client.receiveReply().code, 0);
  ASSERT_EQ(client.socket().send(ByteView(third).subspan(20)), 0);
  EXPECT_EQ(client.receiveReply().code, 0);
  EXPECT_EQ(client.exchange(ping).code, 0);
}

// A client that stops sending its request, or stops taking its reply, holds no task: the one task
// serves another client at once, long before any of them is dropped, and the replies that wait are
// whole when they are taken at last.
TEST_F(Server, NoTaskWaitsForAClientThatStopsSendingOrTakingItsReply) {
  indexDocumentsWithALongReply();
  instance.startServer(1);

  const Bytes longRequest = paddedPing(1'150'000);
  std::deque<Connection> stopped;
  for (int i = 0; i < 2; ++i)
    stopped.push_back(startRequest(ByteView(longRequest).first(1'100'000)));
  const Bytes search = searchFor("found", kLongReply);
  std::deque<Connection> notReading;
  for (int i = 0; i < 2; ++i) {
    Connection& client = notReading.emplace_back(instance.location());
    client.sendSegment(search, false);
    ASSERT_EQ(client.socket().flush(), 0);
  }
  ASSERT_TRUE(eventually([&] { return !isServing(); }));

  EXPECT_EQ(Connection(instance.location()).exchange(ping).code, 0);
  for (Connection& client : stopped) EXPECT_TRUE(isOpenNow(client.socket()));
  for (Connection& client : notReading) EXPECT_EQ(client.receiveReply().code, 0);
  for (Connection& client : stopped) {
    EXPECT_EQ(client.exchange(ByteView(longRequest).subspan(1'100'000)).code, 0);
  }
}

// Requests longer than the server collects are read by half the tasks at most, so that clients
// that send them and stop leave the other half to everyone else: here two such clients, on two
// tasks, and a search that is answered while both still wait.
TEST_F(Server, ClientsThatStopInLongRequestsHoldHalfTheTasksAtMost) {
  instance.startServer(2);
  const Bytes longRequest = paddedPing(Connections::kMostCollected + 100'000);
  std::deque<Connection> stopped;
  for (int i = 0; i < 2; ++i) {
    Connection& client = stopped.emplace_back(instance.location());
    const std::size_t start = Connections::kMostCollected + 50'000;
    for (std::size_t at = 0; at < start; at += 8 << 20) {
      client.sendSegment(
          ByteView(longRequest).subspan(at, std::min<std::size_t>(8 << 20, start - at)), true);
    }
    ASSERT_EQ(client.socket().flush(), 0);
  }
  ASSERT_TRUE(eventually([&] { return isServing(); }));
  EXPECT_EQ(Connection(instance.location()).exchange(ping).code, 0);
  for (Connection& client : stopped) EXPECT_TRUE(isOpenNow(client.socket()));
}

// The time of a request may run out while a task reads what keeps coming from its client: the
// client goes once that read is over, and the server stays whole. Its time is so short that it
// runs out long before the request would go to a task, and one task reads while the other wakes.
TEST_F(Server, DropsAClientWhoseTimeRunsOutWhileItIsRead) {
  {
    const ScopedVariable quick("ORN_TIME_SCALE", "0.0005");
    instance.startServer(2);
  }
  Bytes stream;
  (void)sendInChunks(Bytes(1 << 20, 'x'), true, 0, [&](ByteView bytes) {
    appendBytes(stream, bytes);
    return 0;
  });
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    os::Socket client({}, std::chrono::seconds(10));
    ASSERT_EQ(client.connect(instance.location() + kSocketName), 0);
    while (client.send(stream) == 0 && client.flush() == 0) {
    }
  }
  EXPECT_EQ(Connection(instance.location()).exchange(ping).code, 0);
  // The last of them may be counted in a line that comes a moment later.
  EXPECT_TRUE(eventually([&] { return clientsDroppedFor(instance.log(), kTimeUp) == kRounds; }))
      << instance.log();
}

TEST_F(Server, DropsAClientThatTakesTooLongOverAReply) {
  indexDocumentsWithALongReply();
  {
    const ScopedVariable quick("ORN_TIME_SCALE", "0.01");
    instance.startServer(1);
  }
  const Bytes search = searchFor("found", kLongReply);
  EXPECT_EQ(Connection(instance.location()).exchange(search).code, 0);

  // Each chunk is taken well within the limit for a stall, but the reply as a whole takes long.
  Connection slow(instance.location());
  slow.sendSegment(search, false);
  ASSERT_EQ(slow.socket().flush(), 0);
  int error = 0;
  for (ChunkHeader header{.moreChunks = true};
       error == 0 && (header.moreChunks || header.moreSegments);) {
    os::sleepFor(std::chrono::milliseconds(20));
    ChunkHeader::Encoded encoded;
    error = slow.socket().receive(encoded);
    header = ChunkHeader::decode(encoded);
    Bytes data(error == 0 ? header.length : 0);
    if (error == 0) error = slow.socket().receive(data);
  }
  EXPECT_NE(error, 0);
  EXPECT_EQ(Connection(instance.location()).exchange(ping).code, 0);
  EXPECT_THAT(instance.log(), testing::HasSubstr("stalled"));
}

}  // namespace
}  // namespace orn::test
