/*
 * Runs an instance whose programs can be stopped at a chosen file operation, and reads back what
 * its indexes then hold. A board in shared memory links the test to the preloaded library in the
 * programs it starts. Tests change documents through schedule() and apply(), end and restart the
 * processes, and compare view() with the content they expect. saveFiles() and restoreFiles() bring
 * the instance back to the same starting point, and both leave it stopped.
 */
#include "tests/system/crash/crash_site.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <algorithm>
#include <filesystem>

#include "code/headers/admin/daemon.h"
#include "code/headers/admin/instance_layout.h"
#include "code/headers/protocol/chunk_header.h"
#include "tests/support/file_faults.h"
#include "tests/support/query_items.h"

namespace orn::test {
namespace {

namespace fs = std::filesystem;

constexpr char kEveryDocumentHas[] = "plinth";

// The file must have its full size before it is used through the mapping, as touching pages beyond
// its end raises SIGBUS. The mapping outlives the descriptor, which closes on return.
SeamBoard* makeBoard(const std::string& path) {
  const os::Descriptor file(open(path.c_str(), O_RDWR | O_CREAT, 0600));
  fs::resize_file(path, sizeof(SeamBoard));
  void* memory =
      mmap(nullptr, sizeof(SeamBoard), PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
  if (memory == MAP_FAILED) throw std::runtime_error("cannot map " + path);
  return static_cast<SeamBoard*>(memory);
}

// The address sanitizer wants to be the first library, which only matters for those that allocate.
std::string sanitizerOptions() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return std::string(options ? options : "") + ":verify_asan_link_order=0";
}

// Only the long document gets the 400 further words, all different, each behind 250 spaces: more
// than 100,000 bytes in all.
std::string textOf(const std::string& id, const std::string& version) {
  std::string text = version + " " + kEveryDocumentHas;
  for (int word = 0; id == kLongDocument && word < 400; ++word) {
    text += std::string(250, ' ') + std::to_string(word * 7919);
  }
  return text;
}

// The log goes on through all the lives of the instance.
bool isRestored(const fs::path& path) {
  return path.filename() != kLogFileName && path.filename() != kSocketName;
}

// Both paths must end in a slash, as names are appended directly. Clearing the target first
// removes files made since the save, and fs::copy would fail on those that already exist.
void copyInstance(const std::string& from, const std::string& to) {
  for (const std::string& name : filesIn(to)) {
    if (isRestored(name)) fs::remove_all(to + name);
  }
  for (const std::string& name : filesIn(from)) {
    if (isRestored(name)) fs::copy(from + name, to + name, fs::copy_options::recursive);
  }
}

}  // namespace

// The dynamic linker reads LD_PRELOAD when a program starts, so this must exist before the
// programs to be watched are started. The library is expected beside the test program.
PreloadedSeam::PreloadedSeam()
    : board_(makeBoard(directory_ / "board")),
      boardPath_(kSeamBoardVariable, directory_ / "board"),
      preload_("LD_PRELOAD", fs::read_symlink("/proc/self/exe").replace_filename("seam.so")),
      sanitizerOptions_("ASAN_OPTIONS", sanitizerOptions()) {}

PreloadedSeam::~PreloadedSeam() { munmap(board_, sizeof(SeamBoard)); }

CrashSite::CrashSite(KOVIndexType type, const char* libraryService)
    : type_(type), libraryService_(libraryService) {}

void CrashSite::create(const char* index, const char* place) {
  KOVIndexInfo info = instance_.infoFor(place, type_);
  info.set_indexID(KOVIndexID(index));
  client().createIndex(info, library_.info(libraryService_));
}

// Texts are put into the library before the requests are sent, so an update can find them. A
// delete is only requested; the library keeps its text.
void CrashSite::schedule(const Content& changes, const char* index) {
  KOVDIDList requests;
  for (const auto& [id, version] : changes) {
    const bool deletes = version == kDeleted;
    if (!deletes) library_.put(id, textOf(id, version));
    requests.add(KOVDocumentID(id),
                 deletes ? DocumentAction::Delete : DocumentAction::AddOrReplace);
  }
  client().schedule(index, requests);
}

void CrashSite::apply(const Content& changes, const char* index) {
  schedule(changes, index);
  run(KOVFCT_UPDATE, index);
}

// An empty index counts as no hits, while any other error is raised. An id that is returned twice
// fails the test, which the set alone would hide.
std::set<std::string> CrashSite::find(const char* index, const std::string& word) {
  Request request(command::kSearch);
  request.data().putFlag(Item{});
  request.data().putChars(Item::IndexName, index);
  request.data().putFlag(Item{});
  request.data().put(asText(queryItems("ccsid=100 lang=6011 arg{ text=" + word + " }")));
  const Reply reply = client().connection().exchange(request);
  if (reply.code == static_cast<int>(Error::IndexEmpty)) return {};
  reply.raiseIfFailed();

  std::set<std::string> ids;
  for (const ReplyItem& item : reply.items()) {
    if (item.codePoint == Item::DocumentId) {
      EXPECT_TRUE(ids.emplace(item.body).second) << item.body;
    }
  }
  return ids;
}

// No value means that the index is gone, which the server must confirm. A document found under
// both versions gets both strings joined, and so equals neither the old nor the new content.
IndexView CrashSite::view(const char* index) {
  const std::vector<std::string> names = instance_.indexNames();
  if (std::ranges::count(names, index) == 0) {
    EXPECT_RAISES(client().counts(index), Error::IndexNotFound);
    return std::nullopt;
  }
  Content content;
  std::set<std::string> ids;
  for (const char* version : {kOld, kNew}) {
    for (const std::string& id : find(index, version)) {
      content[id] += version;
      ids.insert(id);
    }
  }
  // This word is in every text, so a document that is indexed only in part shows up as a
  // difference between the two sets.
  EXPECT_EQ(find(index, kEveryDocumentHas), ids);
  return content;
}

// Names come without their directories, so equal names in different ones count once.
std::set<std::string> CrashSite::filesAt(const char* place) const {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(instance_ / place)) {
    names.insert(entry.path().filename());
  }
  return names;
}

void CrashSite::killEverything() {
  instance_.server().kill();
  instance_.kill();
}

void CrashSite::startEverything() {
  instance_.start();
  instance_.startServer(kServerTasks);
}

// The daemon starts in a child process, so that only its file operations are reported to the board
// and its death spares the test. _exit skips the cleanup inherited from the test process.
void CrashSite::startInstanceWatched() {
  ChildProcess starter([this](Peer&) {
    reportFileOperationsTo(board());
    int running = 0;
    if (errorOf([&] { KOVDaemon(instance_.settings()).start(running); }) != 0) _exit(1);
  });
  if (starter.wait() != 0) raise(Error::NoServer);
}

void CrashSite::awaitEndOf(int process) {
  const OsClProcess program(process);
  ASSERT_TRUE(eventually([&] { return !program.isAlive(); }));
}

// Everything is stopped first, so that no file changes while it is copied. The caller has to start
// it again.
void CrashSite::saveFiles() {
  killEverything();
  copyInstance(instance_ / "", saved_.path());
}

void CrashSite::restoreFiles() {
  killEverything();
  copyInstance(saved_.path(), instance_ / "");
}

}  // namespace orn::test
