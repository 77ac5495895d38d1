/*
 * Checks the byte forms and texts of the service classes against literal expectations, mostly
 * written as hex. Values and items are written to a memory medium or buffer and compared whole,
 * then malformed input is fed to the readers. Buffers and constructors answer bad input by
 * raising, whereas reading from a medium marks the medium as failed.
 */
#include <gmock/gmock.h>

#include "platform/services/buffer.h"
#include "platform/services/strings.h"
#include "platform/services/time.h"
#include "platform/services/trace.h"
#include "tests/support/basics.h"

namespace orn::test {
namespace {

using testing::HasSubstr;

TEST(ReasonTable, LeadsFromEveryCodeToAnIdAndBack) {
  for (unsigned code = 0; code <= 9999; ++code) {
    const std::string id = reasexc::getReasonCode(static_cast<Error>(code));
    ASSERT_EQ(id.size(), 5);
    ASSERT_EQ(static_cast<unsigned>(reasexc::getExcID(id)), code) << id;
  }
  for (const char* id : {"BII60", "RI799", "UP401", "UPS00", "RD220", "RDR07"}) {
    EXPECT_EQ(reasexc::getReasonCode(reasexc::getExcID(id)), id);
  }
  // Blanks of the right length and letters among the digits are refused like an empty id.
  for (const char* id : {"", "     ", "BIIxx", "E12x4"}) {
    EXPECT_EQ(reasexc::getExcID(id), Error::UnknownReason) << id;
  }
}

TEST(Trace, RecordsFunctionsNotesAndErrorsWithTheirPlace) {
  TempDirectory directory;
  const ScopedVariable file("ORN_TRACE", directory / "trace");
  KOVTrace::init();
  {
    // The inner block ends before deinit(), because the closing 255 record is written when this
    // object goes out of scope.
    const KOVFunctionTrace trace(TraceComponent::Search, 23, "run");
    trace.note("hits: ", 3);
    EXPECT_RAISES(raise(Error::FileOpen, "/x", 2), 1000);
  }
  KOVTrace::deinit();
  const std::string text(asText(readFile(directory / "trace")));
  for (const char* record :
       {" 0 16.23 run\n", " 128 16.23 run: hits: 3\n",
        " 137 services_test.cpp:", "a file cannot be opened: /x, 2 (1000)\n", " 255 16.23 run\n"}) {
    EXPECT_THAT(text, HasSubstr(record));
  }
}

// Lengths are little-endian and count their own two bytes: '/d' gains a slash, so 2 + 3 gives
// 0500. Likewise 850 is 0x0352, stored as 5203.
TEST(Values, HaveTheirFormsOnAMedium) {
  const KOVTime time(1'700'000'000'000'001);
  MemoryMedia media;
  KOVLocation("/d").write(media);
  KOVIdxTitle("T", 850).write(media);
  time.write(media);
  KOVTime16(time).write(media);
  EXPECT_EQ(media.bytes(), hex("0500 '/d/'  0300 'T' 5203  01401E18240A0600 '1700000000000001'"));
  EXPECT_EQ(time.get_timeString(), asText(hex("00060A24181E4001")));
  EXPECT_EQ(time.text(), "2023-11-14 22:13:20.000001");
}

TEST(Values, AreNeverCut) {
  EXPECT_RAISES(KOVIndexID("123456789"), Error::ValueTooLong);
  EXPECT_RAISES(KOVIndexID::fromRequest("123456789"), Error::BadRequest);
  EXPECT_RAISES(KOVLocation::fromRequest(std::string(KOVLocation::kCapacity, 'x')), 116);
  // In turn: nine characters, one too many; a length smaller than its own two bytes; three
  // characters promised but one present.
  for (const char* stored : {"0B00 '123456789'", "0100", "0500 'a'"}) {
    MemoryMedia media(hex(stored));
    KOVIndexID().read(media);
    EXPECT_TRUE(media.fail()) << stored;
  }
}

TEST(CodePages, DecodeTextCutAnywhere) {
  // Undecodable input becomes spaces: C080 gives two, but E282, a sequence cut off by the end of
  // the text, gives one. FFFE switches to little-endian and leaves no character behind.
  const struct {
    Ccsid ccsid;
    const char* bytes;
    std::string_view utf8;
  } cases[] = {
      {1208, "'abcdefghi' C3A4 F09F9880", "abcdefghiä😀"},
      {1208, "'a' FF 'b' C080 'c' EDA080 'd' E282", "a b  c   d "},
      {1200, "0061 D83D DE00 DC00 0062", "a😀 b"},
      {1200, "FFFE 6100 E400", "aä"},
      {37, "D2 D6 E5", "KOV"},
      {850, "84 E1", "äß"},
      {1252, "80 81 'x'", "€ x"},
  };
  for (const auto& c : cases) {
    const Bytes bytes = hex(c.bytes);
    // One decoder serves every cut, so the call with true must also leave it ready for a new text.
    CodePageDecoder decoder(c.ccsid);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      std::string utf8;
      decoder.decode(asText(bytes).substr(0, cut), false, utf8);
      decoder.decode(asText(bytes).substr(cut), true, utf8);
      EXPECT_EQ(utf8, c.utf8) << c.bytes << " cut at " << cut;
    }
  }
  // Code page 819 has no euro sign, hence the question mark.
  EXPECT_EQ(fromUtf8("ä€", 819), "\xE4?");
  EXPECT_EQ(KOVString("aä€😀").convert2Unicode(), u"aä€😀");
  EXPECT_RAISES(toUtf8("a", 9), Error::UnknownCodePage);
}

TEST(Buffer, WritesItemsBigEndian) {
  KOVNormalBuffer out;
  out.startGroup(Item::IndexGroup);
  out.putChars(Item::IndexName, "AB");
  out.putUShort(Item::Ccsid, 1208);
  out.putULong(Item::Reason, 0x01020304);
  // The length is known only at closeItem(): 5 header bytes plus 07 and two skipped zeros make
  // 0008.
  out.openItem({.codePoint = Item::DocumentId});
  out.put(std::uint8_t{7});
  out.skip(2);
  out.closeItem();
  out.endGroup(Item::IndexGroup);
  EXPECT_EQ(copyOf(out.getSegment()), hex("0005 0032 E2  0007 003C C1 'AB'  0007 0073 C1 04B8"
                                          "0009 0227 C1 01020304  0008 006A C1 070000"
                                          "0005 0032 C5"));

  out.openItem({});
  // skip() itself must not raise here; the excess byte is reported on closing.
  out.skip(KOVDsItemHdr::kMaxBody + 1);
  EXPECT_RAISES(out.closeItem(), Error::ValueTooLong);
}

TEST(Buffer, RefusesMalformedItems) {
  // A length below the 5-byte header, one byte more than is there, and a header cut short.
  for (const char* bytes : {"0004 003C C1", "0008 003C C1 'AB'", "0005 00"}) {
    KOVNormalBuffer in(hex(bytes));
    EXPECT_RAISES(KOVDsCharItem{in}, Error::BadRequest) << bytes;
  }
  KOVNormalBuffer in(hex("0008 0073 C1 000102"));
  // peek() leaves the item in place for the next read, which refuses three bytes where a UShort
  // has two.
  EXPECT_EQ(in.peek().bodyLength(), 3);
  EXPECT_RAISES(KOVDsUShortItem{in}, Error::BadRequest);
}

}  // namespace
}  // namespace orn::test
