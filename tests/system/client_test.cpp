// The orn program, typed into a shell as a user would.
#include <gmock/gmock.h>
#include <linux/sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <future>
#include <sstream>

#include "code/headers/admin/process_services.h"
#include "code/headers/admin/shared_tables.h"
#include "code/headers/protocol/chunk_header.h"
#include "code/headers/protocol/client_slots.h"
#include "indexing/function_support.h"
#include "platform/os/file.h"
#include "platform/os/socket.h"
#include "tests/support/served_instance.h"

namespace orn::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// Runs the orn program through a real shell and checks its exit code and both of its outputs.
// Shell runs a command in a temporary directory and returns a Printed; ok, fails and hits build on
// that and expect the code 0, the code 2, and 0 or 1 for a search. OrnProgram adds an instance
// served by the test support and four documents, while OrnInstance makes its instance with orn
// itself, so that starting, stopping and mishaps can be tried.
struct Printed {
  int code = 0;
  std::string out;
  std::string err;
};

// A shell in a directory of its own, which has the documents in "my docs".
class Shell {
 public:
  explicit Shell(const std::string& instance) : instance_("ORN_INSTANCE", instance) {}

  // Puts the installed programs first in PATH and groups the command in braces, so that the
  // redirection catches the output of a whole chain. The newline before the closing brace ends the
  // command, even one that ends in ';' or '&', after which another ';' would be a syntax error.
  // Each run overwrites the files out and err, which lie beside "my docs".
  Printed operator()(const std::string& command) const {
    const std::string line = "cd '" + home_.path() + "' && PATH='" + os::installationDirectory() +
                             "bin':$PATH && { " + command + "\n} >out 2>err";
    const int status = std::system(line.c_str());
    // system() returns a wait status, from which the exit code has to be extracted.
    Printed printed{WEXITSTATUS(status)};
    EXPECT_EQ(os::readWholeFile(home_ / "out", printed.out), 0);
    EXPECT_EQ(os::readWholeFile(home_ / "err", printed.err), 0);
    return printed;
  }

  // The output of a command that must succeed.
  std::string ok(const std::string& command) const {
    const Printed printed = (*this)(command);
    EXPECT_EQ(printed.code, 0) << command << '\n' << printed.err;
    return printed.out;
  }

  // The complaint of a command that must fail.
  std::string fails(const std::string& command) const {
    const Printed printed = (*this)(command);
    // Errors exit with 2, which keeps them apart from the 1 of a search that finds nothing.
    EXPECT_EQ(printed.code, 2) << command << '\n' << printed.out;
    return printed.err;
  }

  // The paths below "my docs" that a search prints, between blanks.
  std::string hits(const std::string& arguments) const {
    // Strips the folder from each printed line and keeps the order, so a test can check the
    // ranking as well: the lines for a and sub/c become "a sub/c". A search without output must
    // exit with 1, and one with output with 0.
    const Printed printed = (*this)("orn search " + arguments);
    EXPECT_EQ(printed.code, printed.out.empty() ? 1 : 0) << arguments << '\n' << printed.err;
    std::istringstream lines(printed.out);
    std::string names;
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(line.starts_with(document(""))) << line;
      names += (names.empty() ? "" : " ") + line.substr(document("").size());
    }
    return names;
  }

  // The options go to the create alone. The three commands are chained with &&, so the first that
  // fails decides the exit code that ok checks.
  void index(const std::string& name, const std::string& options = "") const {
    ok("orn create " + name + " 'my docs' " + options + " && orn add " + name + " && orn update " +
       name);
  }

  // The path is resolved because orn prints resolved paths, and the temporary directory may be
  // reached through a symbolic link. An empty name gives the folder with its final '/', which
  // callers use as a prefix.
  std::string document(const std::string& name) const {
    return KOVLocation(os::resolvedPath(home_.path())) + "my docs/" + name;
  }

 private:
  TempDirectory home_;
  ScopedVariable instance_;
};

// A process that has the id of one that has ended, as a later process may, and waits to be killed.
// Only a process that may administer the system can choose an id; id() is 0 when it could not.
class LaterProcess {
 public:
  explicit LaterProcess(pid_t id) {
    // With set_tid the kernel gives the child the id asked for, or the call fails. SIGCHLD as the
    // exit signal lets the destructor wait for the child as for a forked one.
    clone_args arguments{
        .exit_signal = SIGCHLD, .set_tid = reinterpret_cast<std::uint64_t>(&id), .set_tid_size = 1};
    const long made = syscall(SYS_clone3, &arguments, sizeof arguments);
    if (made == 0) {
      // The child must not leave this loop, or it would go on to run the test a second time.
      for (;;) pause();
    }
    // A failed call returns -1, for instance without the privilege or while the id is still in
    // use, and becomes 0 here.
    id_ = made > 0 ? static_cast<pid_t>(made) : 0;
  }
  // A copy would make two destructors kill and wait for the same id.
  LaterProcess(const LaterProcess&) = delete;
  LaterProcess& operator=(const LaterProcess&) = delete;
  ~LaterProcess() {
    // The wait frees the id. Until then it still belongs to the child, so the kill can't hit
    // another process.
    if (id_ > 0 && ::kill(id_, SIGKILL) == 0) waitpid(id_, nullptr, 0);
  }

  pid_t id() const { return id_; }

 private:
  pid_t id_ = 0;
};

// The documents overlap in known ways: cat and dog are in a and b, bird is in b and sub/c, and
// hound is in sub/d alone. In b, cat and dog share a sentence while the birds have a paragraph of
// their own; in a, cat and dog share a paragraph but no sentence. The expected hits of the tests
// follow from this.
class OrnProgram : public testing::Test {
 protected:
  OrnProgram() {
    writeFile(sh.document("a"), "<title>Cats</title> The black cat sleeps. A dog is barking.");
    writeFile(sh.document("b"), "<title>Smyth</title> A black dog chased the cat.\n\nBirds sang.");
    writeFile(sh.document("sub/c"), "<title>Birds</title> Birds, birds, birds! Why? 12:30");
    writeFile(sh.document("sub/d"), "The hound is running.");
  }

  ServedInstance instance;
  // Declared after the instance, whose location it needs.
  Shell sh{instance.location().str()};
};

TEST_F(OrnProgram, QueriesMeanWhatPeopleExpect) {
  sh.index("D", "--model article");
  // The thesaurus makes dog stand for hound as well, so the search with it finds a and b by dog
  // and sub/d by hound.
  writeFile(instance.settings().get_nlpsPath() + "pets", "dog, hound\n");
  // AND binds tighter than OR: in "hound OR cat AND bird", cat AND bird gives b and hound adds
  // sub/d. NOT can be nested: (cat NOT bird) is a, its negation leaves b, sub/c and sub/d, and NOT
  // NOT dog, which is dog, keeps b of these. Operators are written in capitals, so "cat or dog"
  // also asks for the word "or", which no document has.
  const std::pair<const char*, const char*> cases[] = {
      {"cat dog", "a b"},
      {"'hound OR cat AND bird'", "b sub/d"},
      {"'(hound OR cat) bird'", "b"},
      {"'bird NOT cat OR sleeps'", "a sub/c"},
      {"'NOT (cat OR hound)'", "sub/c"},
      {"'NOT (cat NOT bird) NOT NOT dog'", "b"},
      {"'\"black cat\"'", "a"},
      {"'cat or dog'", ""},
      {"'h?und OR sle*'", "a sub/d"},
      {"12:30", "sub/c"},
      {"title:cat", "a"},
      {"'author,title:(bird OR cat) NOT dog'", "sub/c"},
      {"--section title bird", "sub/c"},
      {"--outside title smyth", ""},
      {"--outside title cat", "a b"},
      {"--section title 'cat NOT dog'", ""},
      {"--outside title 'black NOT smyth'", "a"},
      {"--near sentence '(cat OR hound) dog'", "b"},
      {"--near sentence 'cat dog NOT bird'", ""},
      {"--near paragraph 'cat dog OR cat bird'", "a b"},
      {"--near paragraph 'cat bird'", ""},
      {"--soundex smith", "b"},
      {"--thesaurus pets dog", "a b sub/d"},
      {"--within 'my docs/sub' bird", "sub/c"},
      {"--within . hound", "sub/d"},
      {"--within a --within sub 'cat OR hound'", "a sub/d"},
  };
  // The section and near options limit where the wanted words may stand, but an excluded word
  // counts anywhere in the document. With --section title, "cat NOT dog" finds nothing: a has cat
  // in its title, but dog in its body.
  for (const auto& [query, hits] : cases) {
    EXPECT_EQ(sh.hits(std::string("D --unranked ") + query), hits) << query;
  }
}

TEST_F(OrnProgram, HitsAreRankedAndCounted) {
  sh.index("D");
  // "d" is not in the directory of the shell; it is found in the folder of SUB.
  sh.ok("orn create SUB 'my docs/sub' && orn add SUB d && orn update SUB");
  // sub/c has the word four times and b once, hence this order.
  EXPECT_EQ(sh.hits("D bird"), "sub/c b");
  // In free text the question mark and the open parenthesis are no query syntax, so neither is a
  // mask or a fault.
  EXPECT_EQ(sh.hits("D --free-text 'hounds? (or unicorns'"), "sub/d");
  // Both documents are hits for cat. "chased" in b moves it to the top, and the ranking words add
  // no hit.
  EXPECT_EQ(sh.hits("D cat --rank-by chase"), "b a");
  EXPECT_EQ(sh.hits("D bird --interactive --limit 1"), "sub/c");
  EXPECT_EQ(sh.hits("SUB,D 'bird OR hound' --limit 3"), "sub/d sub/c b");
  // sub/d is in both indexes and counts in each: one hit in SUB and three in D make 4.
  EXPECT_EQ(sh("orn search SUB,D 'bird OR hound' --limit 3").err, "4 hits, 3 shown\n");
  EXPECT_EQ(sh.ok("orn search D --scores --free-text hound"), "100\t" + sh.document("sub/d\n"));
}

TEST_F(OrnProgram, TakesNumbersInDecimalDigitsOnly) {
  sh.index("D");
  for (const std::string option : {"--limit", "--min-score", "--language", "--depth"}) {
    // The inner quotes are for the shell: "' 1'" arrives as a blank and a digit, and "''" as an
    // empty argument.
    for (const char* value : {"0x1", "+1", "' 1'", "'1 '", "1e1", "''"}) {
      EXPECT_THAT(sh.fails("orn search D bird --thesaurus pets " + option + " " + value),
                  HasSubstr(option))
          << option << " " << value;
    }
  }
  // Leading zeros are accepted and zero means no limit, so "01" prints one hit and "00" all three.
  EXPECT_EQ(sh.hits("D 'bird OR cat' --unranked --limit 010"), "a b sub/c");
  EXPECT_EQ(sh.hits("D 'bird OR cat' --unranked --limit 01"), "a");
  EXPECT_EQ(sh.hits("D 'bird OR cat' --unranked --limit 00"), "a b sub/c");
}

// Also when `--` ends the options, and also for a text that is empty, as it would otherwise be
// taken for no option at all.
TEST_F(OrnProgram, SaysWhyItRefusesAnOption) {
  const std::pair<const char*, const char*> cases[] = {
      {"--limit abc", "--limit: \"abc\" is not a number in decimal digits (116)"},
      {"--soundex --free-text", "--free-text excludes --soundex (116)"},
      {"--thesaurus ''", "--thesaurus: the value is empty (116)"},
      {"--rank-by ''", "--rank-by: the value is empty (116)"},
      {"--section ''", "--section: the value is empty (116)"},
      {"--outside ''", "--outside: the value is empty (116)"},
      {"--within ''", "--within: the value is empty (116)"},
      {"--near ''", "--near: the value is empty (116)"},
      {"--thesaurus=", "--thesaurus: the value is empty (116)"},
      {"--rank-by=", "--rank-by: the value is empty (116)"},
      {"--within=", "--within: the value is empty (116)"},
      {"--limit=", "--limit: \"\" is not a number in decimal digits (116)"},
      {"-C ''", "-C: the value is empty (116)"},
      {"--nosuch", "there is no option --nosuch (116)"},
  };
  // No index D exists in this test, so these complaints also show that the options are checked
  // before the index is looked up.
  for (const auto& [options, reason] : cases) {
    for (const char* end : {"", "-- "}) {
      const std::string command = std::string("orn search D ") + options + ' ' + end + "bird";
      EXPECT_THAT(sh.fails(command), HasSubstr(reason)) << command;
    }
  }
  // An empty value in the "=" form takes nothing from the next argument. Whatever stands after the
  // "--" that ends the options is an operand, also when it begins with '-', and a command that
  // takes no more of them refuses it.
  const std::pair<const char*, const char*> commands[] = {
      {"orn search D --rank-by= cat bird", "--rank-by: the value is empty (116)"},
      {"orn search D --limit= 5 bird", "--limit: \"\" is not a number in decimal digits (116)"},
      {"orn create --title= E 'my docs'", "--title: the value is empty (116)"},
      {"orn clear D -- more", "there is no place for the argument more (116)"},
      {"orn clear D -- --", "there is no place for the argument -- (116)"},
      {"orn clear-queue D -- --", "there is no place for the argument -- (116)"},
      {"orn status D -- --", "there is no place for the argument -- (116)"},
      {"orn list -- --", "there is no place for the argument -- (116)"},
      {"orn clear-messages D -- -C /", "there is no place for the argument -C (116)"},
      {"orn search D bird -- --limit", "there is no place for the argument --limit (116)"},
  };
  for (const auto& [command, reason] : commands) {
    EXPECT_THAT(sh.fails(command), HasSubstr(reason)) << command;
  }
}

TEST_F(OrnProgram, EachTypeIsSearchedInItsOwnWay) {
  sh.index("DUAL", "--type dual");
  sh.index("FORMS", "--type 7");
  sh.index("PARTS", "--type ngram-case");
  EXPECT_EQ(sh.hits("DUAL --exact Cats"), "a");
  EXPECT_EQ(sh.hits("FORMS run"), "");
  EXPECT_EQ(sh.hits("FORMS --inflect run"), "sub/d");
  // The quotes make '?' a character to find, and "Why?" in sub/c contains it after "hy", whatever
  // the case. With --match-case the capitals no longer fit, and without the quotes '?' is a mask,
  // which this type refuses.
  EXPECT_EQ(sh.hits("PARTS '\"HY?\"'"), "sub/c");
  EXPECT_EQ(sh.hits("PARTS --match-case '\"HY?\"'"), "");
  EXPECT_THAT(sh.fails("orn search PARTS 'hy?'"), HasSubstr("MASK (439)"));
  EXPECT_THAT(sh.ok("orn info PARTS"), HasSubstr("ngram-case"));
}

TEST_F(OrnProgram, AFaultInAQueryIsPointedAt) {
  sh.ok("orn create D 'my docs' --model article");
  // The pointer stands below the character that is at fault, or just past the end when something
  // is missing, as after "a OR". It counts characters and not bytes: é takes two bytes but one
  // column. Of the 70 parentheses 64 are accepted, so the pointer has 64 blanks before it and
  // marks the 65th.
  const std::pair<std::string, std::string> cases[] = {
      {"é (a OR b", "  ^"},
      {"a b) c", "   ^"},
      {"a \"b c", "  ^"},
      {"a OR", "    ^"},
      {"AND a", "^"},
      {"a ()", "   ^"},
      {"a -b", "  ^"},
      {"a && b", "  ^"},
      {"a NOT title:b", "            ^"},
      {std::string(70, '('), std::string(64, ' ') + '^'},
  };
  for (const auto& [query, pointer] : cases) {
    // The two blanks are the indent of the query and its pointer. D has no documents yet, which
    // doesn't matter, as the query is refused for its form.
    EXPECT_THAT(sh.fails("orn search D '" + query + "'"),
                testing::EndsWith("(116)\n  " + query + "\n  " + pointer + '\n'));
  }
  EXPECT_THAT(sh.fails("orn search D titel:cat"), HasSubstr("author, body, title"));
}

TEST_F(OrnProgram, FollowsTheChangesOfAFolder) {
  sh.ok("orn create D 'my docs'");
  // A create indexes nothing by itself: documents have to be added and then updated.
  EXPECT_EQ(sh.hits("D cat"), "");
  EXPECT_EQ(sh.ok("orn update D"), "nothing was queued for D: 0 documents, 0 indexing messages\n");

  // The C++ literal puts one backslash into the file name, and the single quotes keep the shell
  // from taking it.
  sh.ok("ln -s a 'my docs/link' && touch 'my docs/back\\slash' 'my docs/brief'");
  // The add exits with an error over this one name but still queues the other files, as the update
  // below shows.
  EXPECT_THAT(sh.fails("orn add D"), HasSubstr("back\\slash has a backslash"));
  // "out" exists: it is the file that takes the output of the command, and it lies outside "my
  // docs".
  EXPECT_THAT(sh.fails("orn add D out"), HasSubstr("not in the index's folder"));
  // brief was queued and is gone before the update reads it, which gives the one message. The four
  // documents are a, b, sub/c and sub/d; the link to a is not counted.
  EXPECT_THAT(sh.ok("rm 'my docs/brief' && orn update D"),
              HasSubstr("updated D: 4 documents, 1 indexing message"));
  EXPECT_THAT(sh.ok("orn messages D"), HasSubstr(sh.document("brief: ")));
  EXPECT_EQ(sh.ok("orn clear-messages D >/dev/null && orn messages D"), "");

  // Clearing the queue drops the two removals before an update carries them out, so a and b are
  // still found below. Clearing an empty queue is no error.
  EXPECT_EQ(sh.ok("orn remove D a b >/dev/null && orn clear-queue D && orn clear-queue D"),
            "the queue of D is empty\nthe queue of D is empty\n");
  // A folder that is gone from the disk can still be named to remove its documents.
  sh.ok("cd 'my docs' && rm -r sub && orn remove D sub && orn update D");
  EXPECT_EQ(sh.hits("D --unranked 'cat OR bird OR hound'"), "a b");
  EXPECT_THAT(sh.ok("orn reorg D"), HasSubstr("reorganised D: 2 documents"));
  EXPECT_THAT(sh.ok("orn reorg D"), HasSubstr("nothing to reorganise"));
  EXPECT_THAT(sh.ok("rm 'my docs/a' && orn cleanup D"), HasSubstr("queued 1 removal"));
  sh.ok("orn update D --no-wait");
  // With --no-wait the command returns before the update has ended, so the result has to be polled
  // for.
  EXPECT_TRUE(eventually([&] { return sh.hits("D cat") == "b"; }));
}

TEST_F(OrnProgram, EveryArgumentArrivesAsTyped) {
  // Brackets and commas could be mistaken for lists or patterns on the way from the shell to the
  // server. e and f have nearly the same words, but the brackets are in e alone.
  writeFile(sh.document("e"), "[ab] and cat,dog");
  writeFile(sh.document("f"), "ab, and a cat with a dog");
  writeFile(sh.document("[e,f]"), "unlisted");
  sh.ok("mkdir '[new]' && touch '[table]'");
  sh.index("W");
  sh.index("N", "--type ngram");
  EXPECT_EQ(sh.hits("N '[ab]'"), "e");
  // f has both words as well, but apart, so e alone is a hit.
  EXPECT_EQ(sh.hits("W '[cat,dog]'"), "e");
  EXPECT_EQ(sh.hits("W '[-c]'"), "");
  EXPECT_EQ(sh.hits("W unlisted --within 'my docs/[e,f]'"), "[e,f]");
  sh.ok("orn remove W '[e,f]' && orn update W");
  EXPECT_EQ(sh.hits("W unlisted"), "");
  sh.ok("orn add W '[e,f]' && orn update W");
  EXPECT_EQ(sh.hits("W unlisted"), "[e,f]");

  const std::pair<const char*, const char*> cases[] = {
      {"create '[X]' '[new]'", "\"[X]\" cannot be the name"},
      {"create '[X]\x1F' '[new]'", "\"[X]\x1F\" cannot be the name"},
      {"create X '[new]' --title '[draft]' && orn info X", "[draft]"},
      {"list", "[new]/"},
      {"disable W '[search]'", "[search]"},
      {"set-input-table W '[table]'", "there is no rule"},
  };
  for (const auto& [command, printed] : cases) {
    // Some of these commands succeed and some fail, so both outputs are joined and the exit code
    // is left unchecked.
    EXPECT_THAT(sh(std::string("orn ") + command + " 2>&1").out, HasSubstr(printed)) << command;
  }
}

TEST_F(OrnProgram, NamesThatWouldTakeTwoLinesAreQuoted) {
  writeFile(sh.document("two\nlines"), "cat");
  writeFile(sh.document("tab\tand \"quote\""), "cat");
  writeFile(sh.document("gone\x7F"), "cat");
  // The file is deleted between the add and the update, so that its odd name ends up in an
  // indexing message.
  sh.ok("orn create D 'my docs' && orn add D && rm 'my docs/gone\x7F' && orn update D");
  const std::string folder = sh.document("");
  // The callers pass raw strings, in which \n and \t are two characters each, as orn should print
  // them.
  const auto quoted = [&](const char* escaped) { return '"' + folder + escaped + '"'; };
  EXPECT_EQ(sh.ok("orn search D --unranked cat"), folder + "a\n" + folder + "b\n" +
                                                      quoted(R"(tab\tand \"quote\")") + '\n' +
                                                      quoted(R"(two\nlines)") + '\n');
  // A control character without a short escape is printed in octal: 0x7F is 127, or 177 in octal.
  EXPECT_THAT(sh.ok("orn messages D"), testing::StartsWith(quoted(R"(gone\177)") + ": "));

  sh.ok("mkdir 'new\nfolder' && orn create E 'new\nfolder'");
  // Cuts "my docs/" off the end, which leaves the directory of the shell with its '/'.
  const std::string home = folder.substr(0, folder.size() - std::string_view("my docs/").size());
  const std::string folderName = '"' + home + R"(new\nfolder/")";
  EXPECT_THAT(sh.ok("orn list"), HasSubstr("E\t" + folderName + '\n'));
  EXPECT_THAT(sh.ok("orn library E"), HasSubstr("folder       " + folderName + '\n'));

  // And so are the paths that orn was given, when it complains of them.
  const std::pair<const char*, const char*> complaints[] = {
      {"add D 'my docs/no\nfile'", R"(there is no file or folder "my docs/no\nfile")"},
      {"add D '/no\nwhere'", R"("/no\nwhere" is not in the index's folder )"},
      {"search D cat --within 'no\nsuch'", R"(there is no "no\nsuch" in the folder of D)"},
      {"create F 'no\nfolder'", R"(there is no folder "no\nfolder")"},
  };
  for (const auto& [command, complaint] : complaints) {
    EXPECT_THAT(sh.fails(std::string("orn ") + command), HasSubstr(complaint)) << command;
  }
}

TEST_F(OrnProgram, SaysWhatItLeavesOutOfAnAdd) {
  // The two links point to each other, so following them never reaches a file.
  sh.ok(
      "orn create D 'my docs' && cd 'my docs' && mkfifo fifo && ln -s loop1 loop2 && "
      "ln -s loop2 loop1 && ln -s nothing dangling");
  const Printed added = sh("orn add D fifo loop1 dangling a");
  // An add that leaves something out exits with 2 even though it queued the rest, so neither ok
  // nor fails would check all of it.
  EXPECT_EQ(added.code, 2);
  EXPECT_EQ(added.out, "queued 1 document and left out 3 for the next `orn update D`\n");
  EXPECT_EQ(added.err,
            "orn: fifo is a FIFO, and is left out (1952)\n"
            "orn: loop1 is a loop of symbolic links, and is left out (1952)\n"
            "orn: dangling is a symbolic link to nothing, and is left out (1952)\n");
  // A link to nothing is left out, but a name that doesn't exist at all is an error.
  EXPECT_THAT(sh.fails("orn add D nothing"), HasSubstr("there is no file or folder nothing"));
}

TEST_F(OrnProgram, AnErrorComesWithItsWayOut) {
  sh.ok("orn create D 'my docs' && orn add D");
  // A directory in the place of the data file makes opening it for writing fail even for root,
  // whom file permissions would not stop.
  sh.ok("mkdir \"$ORN_INSTANCE/indexes/D/data/orndicp1.dat\"");
  // The first update fails and leaves the index in error. The second is refused for that state,
  // and its message names the way out.
  EXPECT_THAT(sh.fails("orn update D"), HasSubstr("the update of D failed"));
  EXPECT_EQ(sh.fails("orn update D"),
            "orn: the update of D is in error (1031); `orn status D` says why; mend that, then "
            "`orn reset D update`\n");
  EXPECT_THAT(
      sh.ok("orn status D"),
      HasSubstr("update       enabled, in error: a data set of the index cannot be opened"));
  // The documents are still queued after the failed update, so the one after the reset indexes
  // them without another add.
  sh.ok("rmdir \"$ORN_INSTANCE/indexes/D/data/orndicp1.dat\"; orn reset D update && orn update D");

  sh.ok("orn disable D search");
  EXPECT_THAT(sh.fails("orn search D cat"),
              HasSubstr("(1030); enable it with `orn enable D search`"));
  EXPECT_THAT(sh.ok("orn enable D search && orn search D hound"), HasSubstr("sub/d"));

  const std::pair<const char*, const char*> cases[] = {
      {"search D,NONE cat", "there is no index NONE (1017)"},
      {"create D .", "(1010)"},
      {"create TOOLONGNAME .", "1 to 8 bytes"},
      {"create ../up .", "cannot be the name"},
      {"create a..b .", "cannot be the name"},
      {"create E nowhere", "there is no folder"},
      {"create E . --data-dir ./idx", "(1012); choose others with --data-dir and --work-dir"},
      {"create E 'my docs/sub' --work-dir 'my docs/idx'", "(1012)"},
      {"create E . --model none", "(448)"},
      {"create E . --library none", "(1955)"},
      {"search D title:cat", "(446)"},
      {"search D cat --thesaurus none", "there is no thesaurus none"},
      {"search D cat --within none", "there is no none"},
      {"search D", "see `orn search --help`"},
      {"serach D cat", "there is no subcommand serach"},
      {"-C . list", "is not an instance"},
      {"list >/dev/full", "standard output"},
  };
  // The last case writes to /dev/full, where each write fails as on a full disk, so even a list
  // that succeeds otherwise must report an error.
  for (const auto& [command, complaint] : cases) {
    EXPECT_THAT(sh.fails(std::string("orn ") + command), HasSubstr(complaint));
  }
  // None of the refused creates has left an index behind.
  EXPECT_EQ(sh.ok("orn list"), "D\t" + sh.document("\n"));
}

// What listens at the socket now drops each request unread, as a server may. Whether starting the
// instance would help depends on whether its server still runs.
TEST_F(OrnProgram, SaysWhetherTheServerDroppedALostRequest) {
  sh.ok("orn create D 'my docs'");
  os::Listener dropping;
  // Takes over the path of the server's socket while the server itself runs on.
  ASSERT_EQ(dropping.listen(instance.location() + kSocketName), 0);
  const auto complaintOfAnAdd = [&] {
    // The command waits for its answer, so it runs in a thread of its own while this one plays the
    // server.
    auto complaint = std::async(std::launch::async, [&] { return sh.fails("orn add D"); });
    os::Descriptor connection;
    EXPECT_TRUE(eventually([&] { return dropping.accept(connection) == 0; }));
    // Closes the connection with the request unread, which is the loss that the client has to
    // explain.
    connection = {};
    return complaint.get();
  };
  const std::string whileRunning = complaintOfAnAdd();
  EXPECT_THAT(whileRunning, HasSubstr("(1521); the server dropped the request, and orn.log in the "
                                      "instance says why; it may be sent again\n"));
  EXPECT_THAT(whileRunning, Not(HasSubstr("orn start")));
  // Another client that looks at the table of slots keeps it, with the server's id, after the end
  // of the server; and a later process may get that id.
  KOVShGlobalEntryList slots(KOVSharedKey(instance.location() + kSocketName), instance.location(),
                             0);
  slots.init(KOV_ACCESS_ATTACH);
  // Read before the kill, because LaterProcess below needs the id of a server that has ended.
  const int server = instance.server().pid();
  instance.server().kill();
  const char ended[] =
      "(1521); the server has ended; see orn.log in the instance, then `orn start`\n";
  EXPECT_THAT(complaintOfAnAdd(), HasSubstr(ended));
  const LaterProcess later(server);
  if (later.id() == 0) GTEST_SKIP() << "no process could be given the id " << server;
  // A process with the server's id is alive again, so a check of the id alone would say that the
  // server still runs.
  EXPECT_THAT(complaintOfAnAdd(), HasSubstr(ended));
}

TEST_F(OrnProgram, AKilledUpdateIsNotTakenForAFinishedOne) {
  sh.ok("orn create D 'my docs' && orn add D");
  {
    // While we hold the messages, the update gets no further than its start.
    const auto index = instance.open("D");
    // Held until the end of the block, so that the second update below does not wait for it.
    const auto lock = lockMessages(*index);
    auto complaint = std::async(std::launch::async, [&] { return sh.fails("orn update D"); });
    // The kill must not come before the update is reported as running, or there would be nothing
    // to cut short.
    EXPECT_TRUE(eventually(
        [&] { return !instance.client().report("D", KOVFCT_UPDATE).runningSince.isReseted(); }));
    KOVProcessServices::killAllBackgrounds(instance.catalog().get_tables());
    EXPECT_THAT(complaint.get(), HasSubstr("the update of D was cut short"));
  }
  // The killed update took nothing from the queue: the four documents are still there.
  EXPECT_THAT(sh.ok("orn update D"), HasSubstr("4 documents"));
}

TEST_F(OrnProgram, ShowsAndChangesHowDocumentsAreRead) {
  sh.ok("orn create D 'my docs' --model article --codepage 1252 --title Pets");
  EXPECT_THAT(sh.ok("orn info D"), HasSubstr("Pets"));
  EXPECT_THAT(sh.ok("orn library D"), HasSubstr(sh.document("")));
  EXPECT_THAT(sh.ok("orn models D"), HasSubstr("[article]"));
  EXPECT_THAT(sh.ok("orn version"), HasSubstr("release 200"));
  sh.ok("orn set-rules D --language 4841");
  // The rules that orn prints are valid input for it, so they are fed back with one more line. The
  // extension is accepted with its dot and shown without.
  EXPECT_EQ(sh.ok("(orn input-table D; echo skip .png) | orn set-input-table D -"),
            "read * sections 1252 4841\nmodel article\nskip png\n");
  EXPECT_THAT(sh.fails("echo read x text | orn set-input-table D -"), HasSubstr("line 1"));

  // The byte E9 is é in code page 1252, which the index was created with. The hit below shows that
  // the text is converted, as the query is typed in UTF-8. menu.png has the same text and is
  // skipped by its extension.
  writeFile(sh.document("menu.txt"), "caf\xE9s");
  writeFile(sh.document("menu.png"), "caf\xE9s");
  sh.ok("orn add D && orn update D");
  EXPECT_EQ(sh.hits("D cafés"), "menu.txt");
}

TEST_F(OrnProgram, SuspendsClearsAndDeletes) {
  sh.index("D");
  sh.index("E");
  // Set before the start, so that a server started here runs with the short pauses.
  const ShortPauses shortPauses;
  instance.startServer();

  const auto suspended = [](const char* code) {
    return std::string("D is suspended (") + code +
           "); a clear or a delete that runs suspends it for a few seconds and ends that itself, "
           "so try again then; resume it with `orn resume D` only if `orn suspend` suspended it\n";
  };
  sh.ok("orn suspend D --queries-only");
  EXPECT_EQ(sh.hits("D hound"), "sub/d");
  EXPECT_EQ(sh.fails("orn update D"), "orn: " + suspended("1039"));
  EXPECT_EQ(sh.fails("orn add D"), "orn: " + suspended("1040"));
  // A full suspension is accepted on top of one that spares the queries; a second full one is
  // refused.
  sh.ok("orn suspend D");
  EXPECT_EQ(sh.fails("orn suspend D"), "orn: " + suspended("1048"));
  // One suspended index doesn't hold back the hits of the other, but the exit code still reports
  // the error.
  const Printed both = sh("orn search D,E hound");
  EXPECT_EQ(both.code, 2);
  EXPECT_EQ(both.out, sh.document("sub/d\n"));
  EXPECT_THAT(both.err, HasSubstr(suspended("1040")));

  sh.ok("orn resume D && orn clear D");
  EXPECT_EQ(sh.hits("D hound"), "");
  EXPECT_EQ(sh.ok("orn delete D >/dev/null && ls \"$ORN_INSTANCE/indexes\""), "E\n");
}

TEST(OrnHelp, EverySubcommandHasAnExample) {
  const Shell sh("");
  // Takes the names from the help itself: lines with an indent of two blanks and at least three
  // blanks after the name. A new subcommand is covered without a change here.
  std::istringstream names(sh.ok("orn --help | sed -nE 's/^  ([a-z][a-z-]+)   .*/\\1/p'"));
  int count = 0;
  for (std::string name; names >> name; ++count) {
    const std::string help = sh.ok("orn " + name + " --help");
    // Without "Example:" in the help, find returns npos and substr throws, which fails the test as
    // well.
    EXPECT_THAT(help.substr(help.find("Example:")), HasSubstr(' ' + name));
  }
  // If the pattern matched no line, the loop would check nothing and pass, so the number of names
  // is checked too.
  EXPECT_GT(count, 26);
}

class OrnInstance : public testing::Test {
 protected:
  OrnInstance() {
    writeFile(sh.document("a"), "cat");
    sh.ok("orn init && orn start");
    sh.index("D");
    // Comes after `orn init`, which sets up the instance that these settings belong to.
    settings.init();
  }
  // A test may have stopped the instance already: stopping again prints "not running" and
  // succeeds.
  ~OrnInstance() override { stop(); }

  std::string stop() { return sh.ok("ORN_TIME_SCALE=0.01 orn stop"); }
  // Asks the socket who is at its other end, so it needs a server that accepts connections.
  OsClProcess server() { return OsClProcess(Connection(home).socket().peerProcessId()); }

  template <typename Action>
  auto withTables(Action action) {
    // Attached anew for each action, as a test may have restarted the instance since the last one.
    KOVShTablesContainer tables(settings);
    tables.init(KOV_ACCESS_ATTACH);
    return action(tables);
  }
  OsClProcess daemon() {
    return withTables([](auto& tables) { return tables.masterBase.get_daemon(); });
  }

  TempDirectory directory;
  // With more than 400 characters the path is far longer than the 108 bytes that a Unix socket
  // address holds on Linux, and it has a blank. The members below are built from it, so it has to
  // be declared before them.
  KOVLocation home{directory / "with blank/" + std::string(200, 'x') + '/' + std::string(200, 'y')};
  KOVSettings settings{home, true};
  Shell sh{home.str()};
};

TEST_F(OrnInstance, StartsAndStopsRepeatedly) {
  EXPECT_EQ(sh.ok("orn start"), "already running\n");
  // Looked up while they run, since a stopped instance can't be asked for them. The checks below
  // then show that `orn stop` returns after both have ended.
  const OsClProcess programs[] = {server(), daemon()};
  EXPECT_EQ(stop(), "stopped\n");
  for (const OsClProcess& program : programs) EXPECT_FALSE(program.isAlive());
  EXPECT_EQ(stop(), "not running\n");
  EXPECT_THAT(sh.fails("orn search D cat"), HasSubstr("(1524); start it with `orn start`"));

  // Of two starts at the same time, one must start the instance and the other find it running.
  // Which one wins is open, so the lines are sorted.
  EXPECT_EQ(sh.ok("(orn start & orn start; wait) | sort"), "already running\nstarted\n");
  EXPECT_EQ(sh.hits("D cat"), "a");
  EXPECT_THAT(sh.fails("mkdir copy; cp \"$ORN_INSTANCE/ornsrv.ini\" copy; orn -C copy list"),
              HasSubstr("cannot be moved or copied"));
}

TEST_F(OrnInstance, StartsAServerWithTheTasksAsked) {
  stop();
  // Neither program takes a number in any other form than decimal digits.
  for (const char* tasks : {"0", "1001", "0x10", "' 5'", "'5 '", "+5", "-5", "1e1", "''"}) {
    EXPECT_THAT(sh.fails(std::string("orn start --tasks ") + tasks), HasSubstr("--tasks"));
    EXPECT_THAT(sh.fails(std::string("ornserver \"$ORN_INSTANCE\" ") + tasks), HasSubstr("usage"));
  }
  // The leading zero does not make the number octal: 010 is 10 tasks and not 8, as the log
  // confirms.
  EXPECT_EQ(sh.ok("orn start --tasks 010"), "started\n");
  // A start of a running instance succeeds but leaves the number of tasks as it was.
  EXPECT_THAT(sh.ok("orn start --tasks 4"), HasSubstr("already running, with the tasks that it"));
  EXPECT_THAT(sh.ok("cat \"$ORN_INSTANCE/orn.log\""), HasSubstr("serving with 10 tasks"));
  EXPECT_EQ(sh.hits("D cat"), "a");
}

TEST_F(OrnInstance, StartsAfterAnyMishap) {
  // Each mishap finds the instance running, as the start after the one before has left it. In some
  // of them a part of it is still alive, yet the start must not answer "already running".
  const std::function<void()> mishaps[] = {
      [&] { server().kill(); },
      [&] { daemon().kill(); },
      [&] { os::removeFile(home + "orn.sock"); },
      [&] {
        // Looked up before the server is killed, while the instance is still whole.
        const OsClProcess last = daemon();
        server().kill();
        last.kill();
      },
      [&] {  // what a killed `orn stop` leaves
        withTables([](auto& tables) {
          for (const auto& slot : tables.masterCache.liveSlots()) {
            // Marks each live index as stopping, with no stop under way that would ever finish.
            tables.masterCache.elementAt(slot).set_indexStatus(KOVSTOPPING);
          }
        });
      },
  };
  for (const auto& mishap : mishaps) {
    mishap();
    EXPECT_EQ(sh.ok("orn start"), "started\n");
    EXPECT_EQ(sh.hits("D cat"), "a");
  }
}

}  // namespace
}  // namespace orn::test
