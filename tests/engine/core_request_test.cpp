// The request area, its arguments and messages, the dispatcher, and the engine base class.
#include <gmock/gmock.h>

#include "code/eheaders/argument_scanner.h"
#include "code/eheaders/chained_buffer.h"
#include "code/eheaders/messages.h"
#include "platform/documents/document_model.h"
#include "platform/services/scope_guard.h"
#include "tests/engine/signed_on_engine.h"
#include "tests/support/test_module.h"

namespace orn::test {
namespace {

using namespace std::string_view_literals;
using ::testing::ElementsAre;
using Insert = MessageInsert;

TEST(RequestArea, StartsBlankButForItsNumbers) {
  // The two bytes 007F are little-endian: 0x7F00 is 32512, the size of 32560 less 48. Bytes 44 and
  // 45 are zero, and the rest is blank.
  Bytes expected = hex("'    ' 00 00 007F 00000000 '    ' 0000 0000");
  expected.resize(44, ' ');
  expected.resize(46, 0);
  expected.resize(32560, ' ');
  EXPECT_EQ(copyOf(newRequestArea(32560)->bytes()), expected);
}

// Each argument as class, position, end, next position and its numbers.
std::string scanAll(std::string_view text, std::string_view delimiters = {}) {
  std::string all;
  // Positions count from 1. The last argument has 0 as its next position, and a scan from 0 finds
  // nothing, which ends the loop.
  for (Argument a = kovsrnxt(text, 1, delimiters); a; a = kovsrnxt(text, a.next, delimiters)) {
    all += static_cast<char>(a.kind);
    for (const int number : {+a.position, +a.end, +a.next}) all += " " + std::to_string(number);
    if (a.first != 0 || a.second != 0) {
      all += " =" + std::to_string(a.first) + "," + std::to_string(a.second);
    }
    all += ";";
  }
  return all;
}

TEST(ArgumentScanner, FindsAndClassifiesArguments) {
  // An open range has 0 at its missing side, and a number too large for an int becomes a plain
  // string. After a quote comes a length byte, and the end is counted from it alone: with length 5
  // the argument runs from 3 to 3 + 5 - 1 = 7, although the text has four characters, and with no
  // length it ends at 2, before its start.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"  12-30 ABC", "R 3 7 8 =12,30;M 9 11 0;"},
      {"(A)", "D 1 1 2;M 2 2 3;D 3 3 4;"},
      {"2147483647 ", "N 1 10 11 =2147483647,0;"},
      {"99999999999", "S 1 11 0;"},
      {"1-2147483648", "S 1 12 0;"},
      {"-5 7- 1-2-3", "R 1 2 3 =0,5;R 4 5 6 =7,0;S 7 11 0;"},
      {"$A-_@#bc123", "M 1 11 0;"},
      {"ABCDEFGHI _A 1A", "S 1 9 10;S 11 12 13;S 14 15 0;"},
      {"A\0B"sv, "M 1 1 2;D 2 2 3;M 3 3 0;"},
      {"'\3a (' '\1bC", "Q 3 5 7;Q 10 10 11;M 11 11 0;"},
      {"'\5ab", "Q 3 7 0;"},
      {"'", "Q 3 2 0;"},
      {"   ", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(scanAll(text), expected) << text;
  // Delimiters that are passed in replace the usual ones, so the parenthesis no longer splits the
  // first argument.
  EXPECT_EQ(scanAll("a(b:c", ":"), "S 1 3 4;D 4 4 5;M 5 5 0;");
}

using CoreRequests = SignedOnEngine;

// Only a message of higher severity takes the place of the one already in the area; an equal or
// lower one leaves it there.
TEST_F(CoreRequests, TheFirstOfTheWorstMessagesIsTheResult) {
  const auto issue = [&](std::string_view id, int severity, std::initializer_list<Insert> inserts) {
    kovputMsg(scb, "KOVTEST", id, static_cast<Severity>(severity), inserts);
    return std::string(area.messageId()) + "|" + std::string(area.firstInserts()) + "|";
  };
  // The inserts share a field of 16 characters, padded with blanks, in which a zero byte becomes a
  // blank.
  EXPECT_EQ(issue("XX001", 4, {Insert::hexadecimal(hex("0A FF")), Insert::characters("a\0b"sv)}),
            "XX001|'0AFF'X,a b     |");
  // One byte prints unsigned, but the two bytes 0xFFFF print as -1. An empty insert still takes
  // one blank, and the last number is cut where the 16 characters end.
  EXPECT_EQ(issue("XX002", 8,
                  {Insert::number<std::uint8_t>(255), Insert::number<std::uint16_t>(0xFFFF),
                   Insert::characters(""), Insert::number(-1234567890)}),
            "XX002|255,-1, ,-123456|");
  issue("XX003", 8, {});
  EXPECT_EQ(issue("XX004", 4, {}).substr(0, 5), "XX002");
  EXPECT_EQ(area.returnCode(), 8);

  // One such insert fits into the message text; two of them do not and end the call abnormally.
  const Insert huge = Insert::characters(std::string(1025, 'x'));
  EXPECT_EQ(abendOf([&] { issue("XX005", 8, {huge}); }), "");
  EXPECT_EQ(abendOf([&] { issue("XX005", 8, {huge, huge}); }), "MSG10");
}

// Each refusal returns 20 with its own message and must not replace or release the session, hence
// the comparison of the pointers.
TEST_F(CoreRequests, RefusalsLeaveTheSessionAsItWas) {
  const KOVSESCB* session = scb.session.get();
  EXPECT_EQ(send("SIGN"), "20 SRE11");
  EXPECT_EQ(send("XXXX"), "20 SRE04");
  EXPECT_EQ(area.firstInserts(), "XXXX            ");
  // One below the minimum of 256; the message shows both numbers.
  area.setAreaLength(255);
  EXPECT_EQ(send("GLAD"), "20 SRE05");
  EXPECT_EQ(area.firstInserts(), "255,256         ");
  EXPECT_EQ(scb.session.get(), session);

  RequestArea smallerThanItSays(100);
  smallerThanItSays.setCode("GETL");
  // Called directly, because send() works with the area of the fixture.
  EXPECT_EQ(g_drf_interface(scb, "(NODE0001,NAME0001)", smallerThanItSays, ReqParms("1")), 20);

  engine.signOffAndLeave();
  EXPECT_EQ(send("PURQ", "1"), "20 SRE12");
  // The 16 characters of the insert field cut off the last letter of the user name.
  EXPECT_EQ(area.firstInserts(), "USERNODE,USERNAM");
}

TEST_F(CoreRequests, QueryRequestsAndTheSignOffReachTheWordModule) {
  struct Listener : TestModule {
    void kovsr00(SystemCtlBlk& ctl) const override { calls.emplace_back(ctl.requestArea->code()); }
    void kovgdocn(SystemCtlBlk& ctl) const override { calls.emplace_back(ctl.parameters->text()); }
    void kovbr00(SystemCtlBlk&, std::string_view request, int value) const override {
      calls.push_back(std::string(request) + std::to_string(value));
    }
    // Mutable, because the hooks that record here are const.
    mutable std::vector<std::string> calls;
  } module;
  // The registered modules are global to the process, so the former ones are saved before the
  // first change. The guard is declared after the module and therefore runs first, so the registry
  // never points at a destroyed module.
  const ScopeExit restore([before = indexModules()] { registerIndexModules(before); });

  // Without a word module a query request gets the same answer as an unknown code.
  registerIndexModules({});
  EXPECT_EQ(send("QUER"), "20 SRE04");
  registerIndexModules(module.forAllTypes());
  for (const char* code : {"GETW", "GETX", "GETY", "QUER", "QUEF", "GDOC", "SOFF"}) {
    EXPECT_EQ(send(code, "text"), "0");
  }
  // GDOC shows up as "text", since its hook records the parameters and not the code. SOFF reaches
  // two hooks, the second with the value 32.
  EXPECT_THAT(module.calls,
              ElementsAre("GETW", "GETX", "GETY", "QUER", "QUEF", "text", "SOFF", "SOFF32"));
}

TEST_F(CoreRequests, TheEngineRaisesWhatItsRequestsReport) {
  // The fixture has already signed on, so a second sign-on is the error here.
  EXPECT_RAISES(engine.signOnAndAccess({KOVAccessMode::kIndexing}), Error::EngineSignOn);
  engine.signOffAndLeave();
  EXPECT_RAISES(engine.signOffAndLeave(), Error::EngineLeave);
  // Only the access fails; the sign-on before it stands. That is why signOffAndLeave() succeeds
  // afterwards, where it would raise EngineLeave if the engine were signed off.
  EXPECT_RAISES(engine.signOnAndAccess({KOVAccessMode::kQuery}), Error::EngineAccess);
  EXPECT_EQ(area.messageId(), "AC222");
  engine.signOffAndLeave();
  EXPECT_EQ(scb.storage.bytesInUse(), 0);

  // A name that the scanner would take apart
  engine.init(kGeneration2, kGeneration1, kDefaultIndexType, KOVIndexID("(A B')"), 1, nullptr);
  engine.signOnAndAccess({KOVAccessMode::kReorganisation});
  engine.signOffAndLeave();
}

TEST_F(CoreRequests, ASignOnWithoutStorageLeavesTheCallerSignedOff) {
  engine.signOffAndLeave();
  // With no storage the first request fails, with 3100 bytes a later one, each under its own
  // message. Neither may leave a half-built session behind.
  for (const auto& [limit, id] : {std::pair{0, "SD003"}, std::pair{3100, "SD004"}}) {
    scb.storage.setLimit(limit);
    EXPECT_EQ(abendOf([&] { send("SIGN"); }), "SD00A");
    EXPECT_EQ(area.messageId(), id);
    EXPECT_EQ(scb.session, nullptr);
  }
}

TEST_F(CoreRequests, EachSectionOfTheModelHasSixBuffers) {
  EXPECT_EQ(scb.bufferCount, 6);
  writeFile(directories.data / kModelFileName, "[mail]\nsections = from, subject, body\n");
  KOVDocumentModel model(directories.data.location(), "mail");
  engine.init(kGeneration1, kNoGeneration, kDefaultIndexType, KOVIndexID("MAIL"), 1, &model);
  EXPECT_EQ(scb.sectionCount, 3);
  // Another init() works the number out again: three sections with six buffers each make 18, where
  // the fixture without a model has six.
  EXPECT_EQ(scb.bufferCount, 18);
}

TEST(ChainedBuffer, AChainedOneTakesAfterItsPredecessor) {
  EngineContext context;
  ChainedBuffer* buffer = nullptr;
  ASSERT_EQ(g_eye_make_buf(context, buffer, 34, "*DSAGSPAN BUFFER"), 0);
  // The next call moves the variable on to the new buffer, so the first one has to be remembered.
  ChainedBuffer* const first = buffer;
  ASSERT_EQ(g_eye_make_buf(context, buffer, 0, {}, 'y'), 0);
  // Given neither size nor text, the chained buffer takes both from its predecessor. The header
  // alone fills the 34 bytes (0x22): 16 of text, 8 of zeros and five two-byte numbers.
  EXPECT_EQ(copyOf(buffer->bytes()),
            hex("'*DSAGSPAN BUFFER' 0000000000000000 2200 2000 0000 0000 0000"));
  EXPECT_EQ(first->next, buffer);
  EXPECT_EQ(buffer->previous, first);
  // With no predecessor to take after, a size of 0 means 1024.
  EXPECT_EQ(makeBuffer(context, 0, {})->size(), 1024);

  context.storage.setLimit(0);
  EXPECT_EQ(g_eye_make_buf(context, buffer, 0, {}, 'Y'), kStorageShortage);
}

}  // namespace
}  // namespace orn::test
