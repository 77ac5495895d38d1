// Chunk framing, the dispatcher and the commands. An input is all that a client sends.
#include <sys/socket.h>

#include <filesystem>

#include "code/headers/protocol/chunk_header.h"
#include "programs/client/api/connection.h"
#include "programs/log.h"
#include "programs/server/task.h"
#include "tests/fuzz/target.h"
#include "tests/support/file_faults.h"
#include "tests/support/query_items.h"
#include "tests/support/sample_index.h"

namespace orn::test {
namespace {

namespace fs = std::filesystem;
using namespace command;

constexpr char kIndex[] = "DOCS";
// A reset stops and restarts the instance, so it is not done for each input. Until then changes
// pile up, and what an input does can depend on up to 39 earlier ones that changed files.
constexpr int kChangesBetweenResets = 40;
// Nobody reads the replies before all requests are served, so a reply that outgrows the buffer of
// the socket waits in vain.
constexpr os::Milliseconds kStallLimit{2};

// Cuts the request into segments and tells sendInChunks for each whether more follow. With
// segments of 30, a request of 70 bytes goes as 30, 30 and 10, the last one marked as the end. An
// empty request gives no bytes; segmentSize must be at least 1, or the loop would never end.
Bytes framed(ByteView request, std::size_t segmentSize = ChunkHeader::kMaxLength) {
  Bytes wire;
  while (!request.empty()) {
    const ByteView segment = request.first(std::min(segmentSize, request.size()));
    request = request.subspan(segment.size());
    sendInChunks(segment, !request.empty(), 0, [&](ByteView bytes) {
      appendBytes(wire, bytes);
      return 0;
    });
  }
  return wire;
}

// `items` follow the name of the index, in the notation of `hex`.
Bytes about(const CommandName& command, std::string_view items = {}, const char* index = kIndex) {
  Request request(command, index);
  request.data().put(asText(hex(items)));
  return framed(request.finish());
}

// The index is named in the items here, not in the request's constructor, so DOCS has to agree
// with kIndex. A small segment size spreads the query over several segments.
Bytes searchFor(const CommandName& command, const std::string& query, std::size_t segmentSize) {
  Request request(command);
  request.data().put(asText(queryItems("#00050000C1 name=DOCS #00050000C1 " + query)));
  return framed(request.finish(), segmentSize);
}

// Puts requests on one connection, for those that build on what an earlier one did.
Bytes joined(std::initializer_list<Bytes> requests) {
  Bytes wire;
  for (const Bytes& request : requests) appendBytes(wire, request);
  return wire;
}

// Client and server share one thread and take turns: run sends the whole input, serveAll answers
// all of it, then readReplies looks at the answers. The instance lives through all inputs, and
// reset repairs it now and then.
class Requests : public FuzzTarget {
 public:
  Requests() {
    makeSampleIndex(instance_, kIndex, kLinguisticIndex, 20);
    // Taken after the sample index is made and before the first input, for this is the state that
    // reset returns to.
    saved_.emplace(
        std::vector{instance_ / "", instance_ / "DOCS/data/", instance_ / "DOCS/scratch/"});
    const KOVCfgEntry configuration(1, 1, CommunicationType::LocalSocket);
    slots_.init(KOV_ACCESS_CREATE, &configuration);
  }

  std::vector<Bytes> seeds() override {
    // Paths lead through the current directory, so that an input holds for any instance.
    const char* properties =
        "0006 003E C1 05  0006 0045 C1 03  0007 0048 C1 04B8  000A 0040 C1 'files'"
        "0019 0043 C1 '/proc/self/cwd/new/d'  0019 0044 C1 '/proc/self/cwd/new/w'"
        "0007 0041 C1 '/l'  0007 0073 C1 01F4  0006 003D C1 E3  0006 0042 C1 'D'";
    const char* rules =
        "0005 022B E2  0007 022C C1 0010  0007 0073 C1 0333  0007 0074 C1 177B"
        "0007 0073 C1 0333  000C 022D C1 'article'  0005 022B C5";
    std::vector<Bytes> seeds;
    for (const auto& command :
         {kQueryServer, kGetIndexNames, kQueryAdminTable, kGetIndexInfo, kGetIndexState,
          kGetDocumentInputTable, kGetIndexingRules, kGetIndexingMessages, kGetIndexModelFile,
          kDeleteIndexingMessages, kClearIndexQueue}) {
      seeds.push_back(about(command));
    }
    // The two searches are cut into segments of 30 and 1000 bytes. The joined seeds undo their own
    // work where they can: the suspended index is resumed, and NEW is created, cleared and
    // deleted.
    seeds.insert(seeds.end(),
                 {searchFor(kSearch, sampleQueries(kLinguisticIndex)[0], 30),
                  searchFor(kInteractiveSearch, sampleQueries(kLinguisticIndex)[1], 1000),
                  about(kScheduleDocument, "0007 01FE C1 'd3'  0007 0208 C1 'd4'"),
                  about(kGetIndexFunctionStatus, "0007 0000 C1 0003"),
                  about(kSetIndexFunctionStatus, "0007 0000 C1 0003  0007 0000 C1 0003"),
                  about(kSetIndexingRules, rules),
                  joined({about(kSetDocumentInputTable, "000B 0811 C1  0006 02 'bin'"),
                          about(kSetIndexingRules, rules)}),
                  joined({about(kSuspendIndex, "0006 0000 C1 01"), about(kResumeIndex)}),
                  joined({about(kCreateIndex, properties, "NEW"), about(kClearIndex, "", "NEW"),
                          about(kDeleteIndex, "", "NEW")})});
    return seeds;
  }

  bool run(ByteView input) override {
    int ends[2];
    require(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "a socket");
    os::Socket client{os::Descriptor(ends[0])};
    // Nobody reads yet, so all of the input has to fit into the socket's buffer.
    require(client.send(input) == 0 && client.flush() == 0, "the input fits the socket");
    // The server meets the end of the stream after the last request, instead of waiting for
    // another.
    shutdown(client.descriptor(), SHUT_WR);

    // The server's end is handed over by value and is gone when this line is done, so readReplies
    // finds an end to the replies.
    const bool changed = serveAll(os::Socket(os::Descriptor(ends[1]), kStallLimit));
    const bool accepted = readReplies(client);
    // Only inputs that changed something count towards the 40.
    if (changed && ++changes_ % kChangesBetweenResets == 0) reset();
    return accepted;
  }

 private:
  // Answers whether a file was changed. Whatever a request names, none outside the instance is.
  bool serveAll(os::Socket connection) {
    bool changed = false;
    // Asked before a file is changed: 0 lets the change happen, EACCES refuses it. A refused
    // attempt sets `changed` as well.
    const FileFaults fence([&](auto, std::string_view path) {
      changed = true;
      // The path is resolved before it is compared. The added slash lets the instance's own
      // directory match, while a neighbour whose name merely begins the same does not.
      return (os::resolvedPath(path) + '/').starts_with(instance_ / "") ? 0 : EACCES;
    });
    const WholeSecondsLeftOut noPauses;
    fs::current_path(instance_ / "");
    Task task(instance_.environment(), slots_, 0);
    while (task.serve(connection)) continue;
    // Put back because relative paths elsewhere in the process, such as a corpus directory given
    // to the fuzzer, depend on it.
    fs::current_path(workingDirectory_);
    return changed;
  }

  // True when at least one reply came and none carried an error. Reading goes on after a refusal,
  // so that later replies are checked too.
  static bool readReplies(os::Socket& client) {
    bool answered = false;
    bool refused = false;
    for (ChunkHeader::Encoded bytes; client.receive(bytes) == 0; answered = true) {
      const ChunkHeader header = ChunkHeader::decode(bytes);
      // Checked before the length is used to size the buffer below.
      require(header.length <= ChunkHeader::kMaxLength, "replies are well framed");
      require(header.value != static_cast<std::int32_t>(Error::Internal), "no internal error");
      Bytes data(header.length);
      // The data is read even when the header reports an error; otherwise the next header would be
      // looked for in the middle of it.
      refused |= client.receive(data) != 0 || header.value != 0;
    }
    return answered && !refused;
  }

  // Brings back an index that inputs have emptied, suspended or deleted.
  void reset() {
    // The instance is stopped first and started last, so that it isn't running while its files are
    // removed and restored.
    instance_.kill();
    std::string log;
    (void)os::readWholeFile(instance_ / kLogFileName, log);
    // What a sanitizer wrote to the log becomes a fault here. The input behind it may be any since
    // the last reset, not just the current one.
    require(log.find("Sanitizer") == log.npos && log.find("runtime error") == log.npos,
            log.c_str());
    for (const auto& entry : fs::directory_iterator(instance_ / "")) {
      const fs::path name = entry.path().filename();
      // Removes what inputs have added, such as an index NEW that was never deleted. Saved files
      // that go with it come back with the restore below.
      if (name != kIndex && name != "work" && name != "resources") fs::remove_all(entry);
    }
    saved_->restore();
    instance_.start();
    instance_.open(kIndex);
  }

  // Noted when the target is made, before serveAll first moves into the instance.
  const fs::path workingDirectory_ = fs::current_path();
  TestInstance instance_{{}, realModules()};
  TempDirectory server_;
  // Built from the path and location of server_, so it has to be declared after it.
  KOVShGlobalEntryList slots_{KOVSharedKey(server_.path()), server_.location(), 1};
  std::optional<SavedFiles> saved_;
  int changes_ = 0;
};

}  // namespace

std::unique_ptr<FuzzTarget> makeRequestsTarget() { return std::make_unique<Requests>(); }

}  // namespace orn::test
