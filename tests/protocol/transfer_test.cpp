/*
 * Drives the chunk protocol, the stream buffer and the exchange of single bytes over a connection
 * kept in memory. The fixture is also the transport: what is sent is appended to wire, and what is
 * received comes from wire at the position taken, so a test reads back its own segments in order.
 * When too few bytes are left, receive() fails instead of waiting, and the tests use this both as
 * the end of input and as a broken connection.
 */
#include <gmock/gmock.h>

#include "code/eheaders/client_exchange.h"
#include "code/eheaders/system_control_block.h"
#include "code/headers/protocol/chunk_header.h"
#include "code/headers/protocol/chunked_transfer.h"
#include "code/headers/protocol/communication_block.h"
#include "code/headers/protocol/stream_buffer.h"
#include "tests/support/basics.h"

namespace orn::test {
namespace {

using testing::ElementsAre;

// A slot of a real table, whose connection is two runs of bytes.
class Transfer : public testing::Test, Transport {
 protected:
  static constexpr std::int32_t kBroken = 1521;

  Transfer() {
    const KOVCfgEntry configuration(1, 1, CommunicationType::LocalSocket);
    slots.init(KOV_ACCESS_CREATE, &configuration);
  }

  // The bytes are appended even when broken is set; the failure shows in the result alone.
  std::int32_t send(std::int32_t&, std::int32_t, ByteView bytes) override {
    appendBytes(wire, bytes);
    return broken ? kBroken : 0;
  }
  std::int32_t receive(std::int32_t&, std::int32_t, ByteSpan bytes) override {
    // Nothing is taken when too few bytes are left, so a failed read does not move the position.
    if (bytes.size() > unread()) return kBroken;
    storeBytes(bytes, 0, ByteView(wire).subspan(taken, bytes.size()));
    taken += bytes.size();
    return 0;
  }
  std::size_t unread() const { return wire.size() - taken; }

  std::vector<std::size_t> segmentSizes() {
    std::vector<std::size_t> sizes;
    // Ends with the first error, which comes when wire runs dry.
    for (ReceivedSegment segment; CsRecvData(&block, segment) == 0;) {
      sizes.push_back(segment.data.size());
    }
    return sizes;
  }

  TempDirectory directory;
  KOVShGlobalEntryList slots{KOVSharedKey(directory.path()), directory.location(), 1};
  ComABlockS block{KOVShGlobalEntryList::Cursor(slots), slots, *this};
  Bytes wire;
  std::size_t taken = 0;
  bool broken = false;
};

TEST_F(Transfer, CutsASegmentIntoChunks) {
  // An empty segment still goes out as one chunk: a header of five 4-byte words, low byte first,
  // with a length of 0.
  ASSERT_EQ(CsSendData(&block, {}, false, 0xFFFF), 0);
  EXPECT_EQ(std::exchange(wire, {}), hex("00000000 00000000 02000000 00000000 FFFF0000"));

  // One byte more than a chunk holds, so it is cut into 0x7FFF and 1. The second header starts at
  // 20 + 0x7FFF. The second word is 1 while more chunks of the segment follow and 0 in its last
  // one.
  const Bytes data(0x8000, 'x');
  ASSERT_EQ(CsSendData(&block, data, true, 7), 0);
  EXPECT_EQ(copyOf(ByteView(wire).first(21)),
            hex("01000000 01000000 02000000 FF7F0000 07000000 'x'"));
  EXPECT_EQ(copyOf(ByteView(wire).subspan(20 + 0x7FFF)),
            hex("01000000 00000000 02000000 01000000 07000000 'x'"));
  {
    ReceivedSegment segment;
    ASSERT_EQ(CsRecvData(&block, segment), 0);
    EXPECT_TRUE(segment.data == data && segment.more && segment.value == 7);
    // The slot points at the data while the segment lives and is back to null when it is
    // destroyed.
    EXPECT_EQ(block.slot().get_data(), &segment.data);
  }
  EXPECT_EQ(block.slot().get_data(), nullptr);
}

TEST_F(Transfer, ReportsEachFailureWithItsCode) {
  ReceivedSegment segment;
  EXPECT_EQ(CsSendData(nullptr, {}, false, 0), 270);
  EXPECT_EQ(CsRecvData(nullptr, segment), 280);

  // A length of 0x8000 is one above the largest chunk. The refused read uses up the 20 header
  // bytes, so the next one starts at the segment sent after it.
  wire = hex("00000000 00000000 02000000 00800000 00000000");
  EXPECT_EQ(CsRecvData(&block, segment), 116);
  CsSendData(&block, Bytes(ReceivedSegment::kMaxSize, 0), false, 0);
  CsSendData(&block, Bytes(ReceivedSegment::kMaxSize + 1, 0), false, 0);
  EXPECT_EQ(CsRecvData(&block, segment), 0);
  EXPECT_EQ(CsRecvData(&block, segment), 1520);

  broken = true;
  EXPECT_RAISES(KOVDsBuffer(&block).send(false, 0), Error::SendFailed);
  EXPECT_EQ(static_cast<int>(block.slot().get_status()), 6);
}

TEST_F(Transfer, PassesOverEmptyChunksWhereverTheyStand) {
  wire =
      hex("01000000 01000000 02000000 00000000 05000000"
          "01000000 01000000 02000000 02000000 05000000 'ab'"
          "01000000 01000000 02000000 00000000 05000000"
          "01000000 01000000 02000000 00000000 05000000"
          "01000000 01000000 02000000 01000000 05000000 'c'"
          "00000000 00000000 03000000 00000000 09000000");
  ReceivedSegment segment;
  ASSERT_EQ(CsRecvData(&block, segment), 0);
  EXPECT_EQ(segment.data, hex("'abc'"));
  // Those of the last chunk.
  EXPECT_FALSE(segment.more);
  EXPECT_EQ(segment.formatWord, 3);
  EXPECT_EQ(segment.value, 9);
  EXPECT_EQ(unread(), 0);
}

// The stream is whole when a chunk has 0 in its first word (no further segment) and in its second
// (no further chunk), and all its announced bytes are there. A length of 3 followed by 'ab' is
// therefore only a part.
TEST(StreamEnd, IsAfterTheLastChunkOfTheLastSegment) {
  using Seen = StreamEnd::Seen;
  const struct {
    const char* bytes;
    Seen seen;
  } cases[] = {
      {"", Seen::Part},
      {"00000000 00000000 02000000 03000000 00000000 'ab'", Seen::Part},
      {"00000000 00000000 02000000 02000000 00000000 'ab'", Seen::Whole},
      {"01000000 00000000 02000000 00000000 00000000", Seen::Part},
      {"00000000 01000000 02000000 01000000 00000000 'a' "
       "00000000 00000000 02000000 00000000 00000000",
       Seen::Whole},
      {"00000000 01000000 02000000 00000000 00000000", Seen::Part},
      {"00000000 01000000 02000000 00000000 00000000 "
       "00000000 00000000 02000000 00000000 00000000",
       Seen::Whole},
      {"00000000 00000000 02000000 00800000 00000000", Seen::Nonsense},
  };
  for (const auto& c : cases) EXPECT_EQ(StreamEnd().look(hex(c.bytes)), c.seen) << c.bytes;

  // Byte by byte, it is whole with the last one and not before.
  const Bytes stream =
      hex("01000000 00000000 02000000 01000000 00000000 'a' "
          "00000000 00000000 02000000 02000000 00000000 'bc' 'next'");
  StreamEnd end;
  // The chunks take 20 + 1 and 20 + 2 bytes, so the stream ends at byte 43. The same object is
  // given each longer prefix from its start, so look() has to cope with bytes it has seen before.
  for (std::size_t size = 0; size < 43; ++size) {
    EXPECT_EQ(end.look(ByteView(stream).first(size)), Seen::Part) << size;
  }
  EXPECT_EQ(end.look(ByteView(stream).first(43)), Seen::Whole);
}

TEST_F(Transfer, AReplyIsSentAsItFillsButNeverInsideARegion) {
  KOVDsBuffer out(100, &block);
  out.put(std::string(60, 'a'));
  out.put(std::string(50, 'b'));  // would pass the end: 60 go first
  out.denySwapping();             // half full: 50 go first
  // Inside the region nothing is sent: 230 bytes fill two units and 30 of the third. The item adds
  // 5 bytes of header and the 15 skipped ones, which makes 250 and the third unit half full.
  out.put(std::string(230, 'c'));
  out.allowSwapping();  // the third unit is not half full
  out.openItem({});
  out.skip(15);
  out.closeItem();  // now it is
  out.send(false, 0);
  EXPECT_THAT(segmentSizes(), ElementsAre(60, 50, 250, 0));
}

TEST_F(Transfer, ARequestIsPulledOnlyWhenItsEndComesNear) {
  CsSendData(&block, Bytes(10, 0), false, 0);
  // Starts with 190 bytes and the promise of more. After 80 are read, 110 remain and nothing is
  // pulled. The next 11 leave 99, and the waiting 10 are fetched, which makes 109.
  KOVDsBuffer in(&block, Bytes(190, 0), true);
  char bytes[140];
  in.get(bytes, 40);
  in.get(bytes, 40);
  EXPECT_GT(unread(), 0);
  in.get(bytes, 11);
  EXPECT_EQ(unread(), 0);
  // One more than is left. The refused skip does not move the position, so skipping 109 still
  // works.
  EXPECT_RAISES(in.skip(110), Error::BadRequest);
  in.skip(109);
  EXPECT_TRUE(in.atEnd());
  EXPECT_RAISES(in.peek(), Error::BadRequest);
}

TEST_F(Transfer, AFailedPullIsNotTheEndOfTheRequest) {
  CsSendData(&block, {}, true, 0);
  KOVDsBuffer in(&block, {}, true);
  // The empty segment promises another, and reading that one fails. The same error comes again at
  // the next call and does not turn into Error::BadRequest, the answer past a proper end.
  EXPECT_RAISES(in.atEnd(), kBroken);
  EXPECT_RAISES(in.peek(), kBroken);
  EXPECT_FALSE(in.discardRest());
}

TEST_F(Transfer, TheEngineExchangesSingleBytesWithTheClient) {
  // On a first send, 'a' yields no answer and 'd' does. With sentBefore the answer is read without
  // sending, but if it is a zero byte, the 'a' goes out after all. A nonzero value becomes the
  // code, a further segment gives 9998 and an answer of two bytes 9999.
  const struct {
    bool sentBefore;
    char byte;
    std::string_view answer;
    bool more;
    std::uint16_t value;
    std::string_view outcome;  // code, result id, answer, and the byte that went out
  } cases[] = {
      {false, 'a', "y", false, 0, "0   a"},          {false, 'd', "y", false, 0, "0  y d"},
      {true, 'a', "y", false, 0, "0  y "},           {true, 'a', {"\0", 1}, false, 0, "0   a"},
      {false, 'd', "y", false, 7, "7 SVS03  d"},     {false, 'd', "y", true, 0, "9998 SVS04  d"},
      {false, 'd', "yy", false, 0, "9999 SVS05  d"},
  };
  SystemCtlBlk scb;
  scb.communicationBlock = &block;
  const auto exchangeOf = [&](char byte, bool sentBefore) {
    ClientExchange exchange{sentBefore};
    const std::size_t before = wire.size();
    const std::int32_t code = g_send_client(scb, byte, exchange);
    // Drops what was left unread, or the next exchange would take it for its answer.
    taken = wire.size();
    // A zero answer shows as nothing, because the string is then built with length 0.
    return std::to_string(code) + " " + std::string(exchange.resultId) + " " +
           std::string(exchange.answer != 0, exchange.answer) + " " +
           (wire.size() > before ? std::string(1, wire.back()) : "");
  };
  for (const auto& c : cases) {
    CsSendData(&block, asBytes(c.answer), c.more, c.value);
    EXPECT_EQ(exchangeOf(c.byte, c.sentBefore), c.outcome);
  }
  // Nothing is left to read, so waiting for the answer fails with the transport's own code.
  EXPECT_EQ(exchangeOf('a', true), "1521 SVS02  ");
  scb.communicationBlock = nullptr;
  EXPECT_EQ(exchangeOf('a', false), "270 SVS01  ");
}

}  // namespace
}  // namespace orn::test
