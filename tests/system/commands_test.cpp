/*
 * Sends raw commands to a running server and compares the replies with items spelled out in hex. A
 * test builds request data with the fixture's helpers, sends it through answers() or ask(), and
 * looks at the effect through further commands, the shared tables or the instance's files.
 * Commands such as KOVUPDAT reply before their work has ended, so the tests wait for the process
 * table to empty before they check counts. The steps of a test build on one another: each expects
 * the queue, documents and settings that the earlier ones left.
 */
#include "platform/os/file.h"
#include "tests/system/wire.h"

namespace orn::test {
namespace {

// An item is a length of two bytes that counts the whole item, a code point of two, a type byte
// and the body: "0006 003F C1 'c'" is 2 + 2 + 1 + 1 = 6. Types E2 and C5 open and close a group
// and have no body, hence their length of 0005.
class Commands : public WireTest {
 protected:
  std::string paths(const std::string& name) const {
    return textItem("0043", instance / (name + "/d/")) +
           textItem("0044", instance / (name + "/w/"));
  }

  // Returns only the reply's code, so that a test can expect a refusal as well as 0. The
  // properties follow the name and both paths as they are, and may be empty.
  int create(const std::string& name, const std::string& properties) {
    return ask("KOVCRIDX", textItem("003C", name) + paths(name) + properties).code;
  }

  // The state and the four counts, each given by its last byte.
  testing::AssertionResult hasState(const char* state, const char* queued, const char* primary,
                                    const char* secondary, const char* messages) {
    return answers("KOVSRCHGIXE", kDocs,
                   std::string("0007 0049 C1 00") + state + "0009 004A C1 000000" + queued +
                       "0009 004B C1 000000" + primary + "0009 004C C1 000000" + secondary +
                       "0009 004D C1 000000" + messages);
  }

  // Waits for every process of the instance, not just the one that this command started. A failed
  // ASSERT leaves only this helper, and the calling test goes on.
  void startAndAwait(const char* command) {
    ASSERT_TRUE(answers(command, kDocs));
    ASSERT_TRUE(eventually([&] { return instance.tables().pidTable.isEmpty(); }));
  }

  // The variable has to be set before the server starts, and lasts only until this function
  // returns. A server that a test starts later has its usual pauses again.
  void shortenPauses() {
    const ScopedVariable quick("ORN_TIME_SCALE", "0.1");
    instance.startServer();
  }
};

TEST_F(Commands, CreateDescribeListAndDeleteAnIndex) {
  shortenPauses();
  EXPECT_TRUE(answers("KOVQSERV", "", "0007 07D2 C1 0002  0007 07D3 C1 00C8"));
  EXPECT_TRUE(answers("KOVSRCHGIXN", ""));
  const std::string services = "0006 003F C1 'c'  000A 0040 C1 'files'";
  const std::string library = "0007 0041 C1 '/l'";
  // Code point 0073 comes twice, so only its place tells which value is meant; the order of these
  // items matters.
  const std::string texts =
      "0007 0073 C1 01F4  0006 003D C1 E3  0007 0073 C1 0352  0006 0042 C1 'D'";
  ASSERT_EQ(create("DOCS", "0005 0032 E2" + services + library + texts + "0005 0032 C5"), 0);
  // The name alone decides: a second create is refused although its properties differ from the
  // first.
  EXPECT_EQ(create("DOCS", ""), 1010);

  EXPECT_TRUE(
      answers("KOVGIXIF", kDocs, "0006 003E C1 01" + services + paths("DOCS") + library + texts));
  // The same two services as in the reply above, but in the opposite order, so the shared string
  // cannot be used here.
  EXPECT_TRUE(answers("KOVQADMT", kDocs,
                      kDocs + "0006 003E C1 01  000A 0040 C1 'files'  0006 003F C1 'c'" + library));
  EXPECT_TRUE(answers("KOVSRCHGIXN", "", "0005 0032 E2" + kDocs + library + "0005 0032 C5"));
  EXPECT_TRUE(answers("KOVGIXMF", kDocs, "0005 081B E2  0007 0073 C1 0352  0005 081B C5"));

  EXPECT_TRUE(answers("KOVDLIDX", kDocs));
  EXPECT_TRUE(answers("KOVSRCHGIXN", ""));
  EXPECT_EQ(ask("KOVGIXIF").code, 1017);
}

TEST_F(Commands, SpellEveryIndexType) {
  // What was asked for at creation, and how two commands then report it. The description is not an
  // echo: 02 comes back as 03 with 0045 = 02, just as if it had been created so, and 0333 under
  // type 05 comes back as 04B8.
  const struct {
    const char* created;
    const char* described;
    const char* administered;
  } cases[] = {
      {"0006 003E C1 02", "0006 003E C1 03  0006 0045 C1 02", "02"},
      {"0006 003E C1 03  0006 0045 C1 02", "0006 003E C1 03  0006 0045 C1 02", "02"},
      {"0006 003E C1 03", "0006 003E C1 03", "03"},
      {"0006 003E C1 01  0006 0045 C1 01", "0006 003E C1 01  0006 0045 C1 01", "04"},
      {"0006 003E C1 05  0007 0048 C1 0333", "0006 003E C1 05  0007 0048 C1 04B8", "05"},
      {"0006 003E C1 05  0006 0045 C1 03  0007 0048 C1 04B8",
       "0006 003E C1 05  0007 0048 C1 04B8  0006 0045 C1 03", "05"},
      {"0006 003E C1 03  0006 0045 C1 04", "0006 003E C1 03  0006 0045 C1 04", "06"},
  };
  for (const auto& c : cases) {
    const std::string name = "I" + std::to_string(&c - cases), item = textItem("003C", name);
    ASSERT_EQ(create(name, c.created), 0) << c.created;
    // The inner parentheses make a std::string first, as two plain character pointers cannot be
    // added. The services were not given at creation and come back as empty items of length 0005.
    EXPECT_TRUE(
        answers("KOVGIXIF", item, c.described + ("0005 003F C1  0005 0040 C1" + paths(name))));
    EXPECT_TRUE(
        answers("KOVQADMT", item,
                item + "0006 003E C1" + c.administered + "0005 0040 C1 0005 003F C1 0005 0041 C1"));
  }
  // 04 is refused as a type although KOVQADMT reports it for 01 with 0045 = 01. That same 0045 is
  // refused when no type is given, even though an index created without one is described as type
  // 01.
  for (const char* invalid :
       {"0006 003E C1 04", "0005 003E C1", "0006 0045 C1 01", "0006 003E C1 01  0006 0045 C1 04",
        "0006 003E C1 01  0006 0045 C1 00", "0006 003E C1 01  0005 0045 C1", "0006 0046 C1 00",
        "0005 0046 C1", "0005 0047 C1"}) {
    EXPECT_EQ(create("BAD", invalid), 0xFFFF) << invalid;
  }
  // No refused request has left an index behind: only the seven valid ones exist.
  EXPECT_EQ(instance.indexNames().size(), std::size(cases));
}

TEST_F(Commands, TakeDocumentsThroughEveryFunction) {
  shortenPauses();
  instance.createFileIndex("DOCS");
  for (const char* id : {"a", "b", "c"}) writeFile(instance.pathOf("DOCS", id), "some text");
  EXPECT_TRUE(answers("KOVSRCHIDOC", kDocs + "0006 01FE C1 'x'"));
  EXPECT_TRUE(hasState("02", "01", "00", "00", "00"));
  EXPECT_TRUE(answers("KOVCLRIQ", kDocs));
  // The request with 0208 for z, which was never indexed, counts in the queue like the others, but
  // the update leaves neither a document nor a message for it.
  EXPECT_TRUE(
      answers("KOVSRCHIDOC", kDocs + "0006 01FE C1 'a'  0006 01FE C1 'b'  0006 0208 C1 'z'"));
  EXPECT_TRUE(hasState("02", "03", "00", "00", "00"));
  const KOVTime before = KOVTime::now();
  startAndAwait("KOVUPDAT");
  EXPECT_TRUE(hasState("02", "00", "02", "00", "00"));
  const Reply status = ask("KOVGIDXS", kDocs + "0007 0000 C1 0003");
  // One item without a body and two with eight bytes each: 5 + 13 + 13 = 31. The first time
  // therefore starts at 5 + 5 = 10, and the second item at 18. The times vary from run to run, so
  // the headers are compared and the first time is only held against the clock.
  ASSERT_EQ(status.data.size(), 31);
  EXPECT_EQ(copyOf(ByteView(status.data).first(10)), hex("0005 0051 C1  000D 0054 C1"));
  EXPECT_EQ(copyOf(ByteView(status.data).subspan(18, 5)), hex("000D 0055 C1"));
  EXPECT_GE(loadBE<std::uint64_t>(status.data, 10), before.microseconds());

  EXPECT_TRUE(answers("KOVSRCHIDOC", kDocs + "0006 01FE C1 'c'  0009 01FE C1 '..\\c'"));
  startAndAwait("KOVUPDAT");
  // The new document goes to the secondary count while the primary keeps its two; the other name,
  // with a path in it, yields the one message.
  EXPECT_TRUE(hasState("02", "00", "02", "01", "01"));
  const Reply messages = ask("KOVSRCGIDXM");
  const std::vector<ReplyItem> items = messages.items();
  ASSERT_EQ(items.size(), 5);
  // The bodies of items 2 and 3 are taken from the reply itself, so their wording is free and only
  // their code points, lengths and places are checked.
  EXPECT_EQ(messages.data,
            hex("0005 0901 E2  0009 006A C1 '..\\c'" + textItem("0902", items[2].body) +
                textItem("0903", items[3].body) + "0005 0901 C5"));
  EXPECT_TRUE(answers("KOVSRCDIDXM", kDocs));
  EXPECT_TRUE(answers("KOVSRCGIDXM", kDocs));

  startAndAwait("KOVREORG");
  // The reorganization moves the secondary document over: 2 + 1 becomes 3 + 0.
  EXPECT_TRUE(hasState("02", "00", "03", "00", "00"));
  os::removeFile(instance.pathOf("DOCS", "a"));
  startAndAwait("KOVSACLE");
  // The missing file is only queued at this point; its document still counts among the three until
  // an update runs. The clear below empties the index but keeps that request.
  EXPECT_TRUE(hasState("02", "01", "03", "00", "00"));
  EXPECT_TRUE(answers("KOVCLIDX", kDocs));
  EXPECT_TRUE(hasState("02", "01", "00", "00", "00"));
}

TEST_F(Commands, SuspendAndResume) {
  shortenPauses();
  instance.createFileIndex("DOCS");
  // Mode and state are numbered differently: mode 01 gives state 03. Mode 00 has to come last, as
  // the refusal after the loop needs the index to be left in state 00.
  const std::pair<const char*, const char*> modesAndStates[] = {
      {"02", "02"}, {"01", "03"}, {"00", "00"}};
  for (const auto& [mode, state] : modesAndStates) {
    EXPECT_TRUE(answers("KOVSRCHSIDX", kDocs + "0006 0000 C1" + mode));
    EXPECT_TRUE(hasState(state, "00", "00", "00", "00"));
  }
  EXPECT_EQ(ask("KOVSRCHIDOC", kDocs + "0006 01FE C1 'a'").code, 1040);
  EXPECT_TRUE(answers("KOVSRCHRIDX", kDocs));
  EXPECT_TRUE(hasState("02", "00", "00", "00", "00"));
}

// A clear or a delete suspends the index for as long as it runs, and the operator until he
// resumes it. A kill of the server in the middle ends the former, not the latter.
TEST_F(Commands, OnlyTheOperatorsSuspensionOutlivesTheServer) {
  instance.createFileIndex("DOCS");
  // Reads the state from the shared tables, without sending the server another command. An index
  // that has no entry gives KOVNOT_USED, so a wait for another state simply goes on.
  const auto status = [&] {
    for (const auto& slot : instance.tables().masterCache.liveSlots()) {
      const KOVShMtEntry& entry = instance.tables().masterCache.elementAt(slot);
      if (entry.get_indexID().view() == "DOCS") return entry.get_indexStatus();
    }
    return KOVNOT_USED;
  };
  const std::string schedule = kDocs + "0006 01FE C1 'a'";
  for (const char* command : {"KOVCLIDX", "KOVDLIDX"}) {
    SCOPED_TRACE(command);
    // A connection of its own, since the kill cuts it off before any reply is read.
    Connection cutShort(instance.location());
    cutShort.sendSegment(requestBytes(command, kDocs), false);
    ASSERT_EQ(cutShort.socket().flush(), 0);
    // The kill must not come before the command has suspended the index, or the test would pass
    // without having interrupted anything.
    ASSERT_TRUE(eventually([&] { return status() == KOVSUSPENDED; }));
    instance.server().kill();
    instance.startServer();
    EXPECT_TRUE(hasState("02", "00", "00", "00", "00"));
    EXPECT_TRUE(answers("KOVSRCHIDOC", schedule));
    EXPECT_TRUE(hasState("02", "01", "00", "00", "00"));
    // Empties the queue again, as the next round expects a count of 00 after its restart.
    EXPECT_TRUE(answers("KOVCLRIQ", kDocs));
  }

  {
    // Pauses are shortened only from here on, when no command has to be caught halfway any more.
    const ScopedVariable quick("ORN_TIME_SCALE", "0.1");
    instance.server().kill();
    instance.startServer();
  }
  EXPECT_TRUE(answers("KOVSRCHSIDX", kDocs + "0006 0000 C1 00"));
  instance.server().kill();
  instance.startServer();
  EXPECT_EQ(ask("KOVSRCHIDOC", schedule).code, 1040);
  EXPECT_TRUE(hasState("00", "00", "00", "00", "00"));
}

TEST_F(Commands, DisableAFunctionAndResetItsError) {
  // The first 0000 item selects the function, and a second one, where KOVSIDXS gets it, says what
  // to do: 0002 disables, 0001 enables and 0003 resets the error.
  const std::string update = kDocs + "0007 0000 C1 0003";
  ASSERT_EQ(create("DOCS", "000C 0040 C1 'missing'"), 0);
  EXPECT_TRUE(answers("KOVGIDXS", update, "0005 0051 C1"));
  EXPECT_TRUE(answers("KOVSIDXS", update + "0007 0000 C1 0002"));
  EXPECT_TRUE(answers("KOVGIDXS", update, "0005 0052 C1"));
  EXPECT_EQ(ask("KOVUPDAT").code, 1030);
  EXPECT_TRUE(answers("KOVSIDXS", update + "0007 0000 C1 0001"));

  EXPECT_TRUE(answers("KOVSRCHIDOC", kDocs + "0006 01FE C1 'a'"));
  // The command itself succeeds; that the run failed shows only in the status afterwards, and in
  // the refusal of the next start.
  startAndAwait("KOVUPDAT");
  EXPECT_TRUE(answers("KOVGIDXS", update, "0005 0051 C1  0005 0053 C1  0009 0227 C1 000007A3"));
  EXPECT_EQ(ask("KOVUPDAT").code, 1031);
  EXPECT_TRUE(answers("KOVSIDXS", update + "0007 0000 C1 0003"));
  EXPECT_FALSE(instance.client().report("DOCS", KOVFCT_UPDATE).error);
}

TEST_F(Commands, ReadAndSetTheInputTable) {
  instance.createFileIndex("DOCS");
  EXPECT_TRUE(answers("KOVSRCHGDIT", kDocs, "0011 0811 41  000C 01 000E 04B8 177B FFFFFF"));
  EXPECT_TRUE(answers("KOVSRCHSDIT", kDocs + "000B 0811 C1  0006 02 'bin'"));
  EXPECT_TRUE(answers("KOVSRCHGDIT", kDocs, "000B 0811 41  0006 02 'bin'"));
  EXPECT_TRUE(answers(
      "KOVSRCGIDXR", kDocs,
      "0005 022B E2  0007 022C C1 000E  0007 0073 C1 0352  0007 0074 C1 177B  0005 022B C5"));

  // Without its file the table cannot be read, and the reply names the path along with code 1000.
  EXPECT_TRUE(os::removeFile(instance / "DOCS/data/orndocin.dat") == 0);
  EXPECT_TRUE(
      answers("KOVSRCHGDIT", kDocs, textItem("0900", instance / "DOCS/data/orndocin.dat"), 1000));
}

TEST_F(Commands, ReplaceATableThatMadeItsIndexUnusable) {
  ASSERT_EQ(create("DOCS", "0006 0046 C1 01"), 0);
  // An entry's length counts itself, as in "0006 02 'bin'", so a length of 0002 has no room for
  // the 09 behind it. The table is stored and read back all the same, but the index cannot be used
  // until an empty table replaces it.
  EXPECT_TRUE(answers("KOVSRCHSDIT", kDocs + "0008 0811 C1  0002 09"));
  EXPECT_EQ(ask("KOVQADMT").code, 1002);
  EXPECT_TRUE(answers("KOVSRCHGDIT", kDocs, "0008 0811 41  0002 09"));
  EXPECT_TRUE(answers("KOVSRCHSDIT", kDocs + "0005 0811 C1"));
  EXPECT_EQ(ask("KOVQADMT").code, 0);
  EXPECT_EQ(ask("KOVSRCHGDIT", textItem("003C", "NONE")).code, 1017);
}

TEST_F(Commands, CheckIndexingRulesAgainstTheIndex) {
  // Builds one group of rules. An empty model leaves out both the name and its CCSID, and an end
  // of E2 leaves the group unclosed.
  const auto rules = [](const char* format, const std::string& model, const char* end = "C5",
                        const char* modelCcsid = "0333") {
    return std::string("0005 022B E2  0007 022C C1") + format +
           "0007 0073 C1 0333  0007 0074 C1 126A" +
           (model.empty() ? ""
                          : "0007 0073 C1" + std::string(modelCcsid) + textItem("022D", model)) +
           "0005 022B" + end;
  };
  const std::string plain = textItem("003C", "PLAIN");
  writeFile(instance / "ornmodel.ini", "[m]\n\nsections = a, b\n; unended");
  ASSERT_EQ(create("DOCS", "0006 0046 C1 01"), 0);
  ASSERT_EQ(create("PLAIN", ""), 0);
  // A model name is read in its CCSID: "m" in code page 37 is "_", and 0 is no code page.
  const std::pair<std::string, int> refused[] = {
      {kDocs + rules("000E", "m"), 447},
      {kDocs + rules("1042", ""), 447},
      {kDocs + rules("0010", "other"), 448},
      {kDocs + rules("0010", std::string(33, 'm')), 116},
      {kDocs + rules("0010", "m", "E2"), 116},
      {kDocs, 116},
      {plain + rules("0010", ""), 449},
      {plain + rules("000E", "m"), 449},
      {kDocs + rules("0010", "m", "C5", "0025"), 448},
      {kDocs + rules("0010", "m", "C5", "0000"), 448},
  };
  for (const auto& [data, code] : refused)
    EXPECT_TRUE(answers("KOVSRCSIDXR", data, "", code)) << data;
  // None of the refused requests has set any rules, so the index still cannot be updated; the
  // update at the end starts because valid rules are there by then.
  EXPECT_EQ(ask("KOVUPDAT").code, 1033);

  // "m" in code page 37. The name comes back in the bytes and CCSID in which it was given, not
  // converted.
  const std::string ebcdicM = "\x94";
  EXPECT_TRUE(answers("KOVSRCSIDXR", kDocs + rules("0010", ebcdicM, "C5", "0025")));
  EXPECT_TRUE(answers("KOVSRCGIDXR", kDocs, rules("0010", ebcdicM, "C5", "0025")));

  EXPECT_TRUE(answers("KOVSRCSIDXR", kDocs + rules("0010", "m")));
  EXPECT_TRUE(answers("KOVSRCGIDXR", kDocs, rules("0010", "m")));
  // The blank line of the file is kept as an empty item, while the comment line at its end is left
  // out.
  EXPECT_TRUE(answers("KOVGIXMF", kDocs,
                      "0005 081B E2  0007 0073 C1 0352  0008 081C C1 '[m]'  0005 081C C1" +
                          textItem("081C", "sections = a, b") + "0005 081B C5"));
  startAndAwait("KOVUPDAT");
}

}  // namespace
}  // namespace orn::test
