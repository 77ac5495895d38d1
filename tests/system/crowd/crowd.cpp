// The requests of a crowd, and their tally.
#include "tests/system/crowd/crowd.h"

#include <cstdio>

#include "tests/support/query_items.h"
#include "tests/system/crowd/holdings.h"

namespace orn::test {
namespace {

using namespace std::chrono_literals;

constexpr int kBusy = static_cast<int>(Error::FunctionBusy);
constexpr char kText[] = "everything that a crowd has to say";

// Each finds every document, in an index of any type.
const Bytes& queryNumber(int number) {
  // Both words occur in kText, which is the whole text of each document written here.
  static const Bytes kQueries[] = {
      queryItems("ccsid=100 lang=6011 arg{ text=everything }"),
      queryItems("ranked ccsid=100 lang=6011 arg{ text=crowd }"),
  };
  return kQueries[number % std::size(kQueries)];
}

}  // namespace

Crowd::Crowd(ServedInstance& instance, int indexes, int writers, std::set<int> excuses)
    : instance_(instance), excuses_(std::move(excuses)) {
  for (int i = 0; i < indexes; ++i) indexes_.emplace_back("I" + std::to_string(i), writers);
}

// The number is taken before the thread is added, so the first member is 0. An exception must not
// leave the thread, as that would end the program; it is reported instead and makes the whole
// crowd stop.
void Crowd::add(int count, const std::function<void(Member&)>& step) {
  for (; count > 0; --count) {
    threads_.emplace_back([this, step, number = static_cast<int>(threads_.size())] {
      try {
        Member member(*this, number);
        while (!dispersing_) step(member);
      } catch (const std::exception& error) {
        ADD_FAILURE() << "member " << number << ": " << error.what();
        dispersing_ = true;
      }
    });
  }
}

// Waits in short naps, so that a member's failure ends the wait early.
void Crowd::carryOnFor(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (!dispersing_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
}

// Members finish the step they are in before they stop. Taking the threads out of the list makes a
// second call harmless, as a thread can be joined only once.
void Crowd::disperse() {
  dispersing_ = true;
  for (std::thread& thread : std::exchange(threads_, {})) thread.join();
}

int Crowd::served(const std::string& kind) {
  const std::lock_guard lock(tallyMutex_);
  // A kind that was never served yields 0 and gets an entry, which printFigures then shows.
  return served_[kind];
}

void Crowd::printFigures() {
  const std::lock_guard lock(tallyMutex_);
  for (const auto& [kind, count] : served_) std::printf("served  %-10s %9d\n", kind.c_str(), count);
  for (const auto& [code, count] : refusals_) std::printf("refused %-10d %9d\n", code, count);
}

CrowdIndex& Crowd::Member::anyIndex() {
  // The first index is favoured so that members meet there. If below draws evenly, with four
  // indexes it gets 1/3 + 2/3 * 1/4, half of the choices.
  return crowd_.indexes_[below(3) == 0 ? 0 : below(crowd_.indexes_.size())];
}

// Refusals are admissible only with an excused code, or as busy where the caller allows it.
// Anything else throws, which disperses the crowd through add.
bool Crowd::Member::tally(const std::string& kind, int code, bool mayBeBusy) {
  if (code != 0 && !crowd_.excuses_.contains(code) && !(code == kBusy && mayBeBusy)) {
    throw std::runtime_error(kind + " was refused with " + std::to_string(code));
  }
  const std::lock_guard lock(crowd_.tallyMutex_);
  ++(code == 0 ? crowd_.served_[kind] : crowd_.refusals_[code]);
  return code == 0;
}

bool Crowd::Member::search(CrowdIndex& index) {
  Request request(command::kSearch);
  request.data().putFlag(Item{});
  request.data().putChars(Item::IndexName, index.index());
  request.data().putFlag(Item{});
  request.data().put(asText(queryNumber(below(2))));

  // Read before the request is sent: an update that ends while the search runs may or may not show
  // in its result, so it cannot be demanded.
  const Ledger::Moment appliedUntil = index.appliedUntil();
  const Reply reply = client_.connection().exchange(request);
  if (!tally("search", reply.code)) return false;

  std::vector<std::string> found;
  for (const ReplyItem& item : reply.items()) {
    if (item.codePoint == Item::DocumentId) found.emplace_back(item.body);
  }
  const testing::AssertionResult verdict = index.admits(found, appliedUntil);
  if (!verdict) throw std::runtime_error(verdict.message());
  return true;
}

bool Crowd::Member::schedule(CrowdIndex& index, int writer) {
  KOVDIDList requests;
  prepareRequest(index, writer, requests);
  const bool served =
      tally("schedule", errorOf([&] { client_.schedule(index.index(), requests); }));
  // The ledger of the index hears of either outcome, after the request was announced by sending. A
  // refusal without an excuse has already thrown in tally.
  served ? index.acknowledged(writer) : index.refused(writer);
  return served;
}

void Crowd::Member::prepareRequest(CrowdIndex& index, int writer, KOVDIDList& requests) {
  const int number = index.sending(writer);
  const std::string id = index.documentId(writer, number);
  // The file has to exist before its request is queued, since an update may start at any moment.
  writeFile(crowd_.instance_.pathOf(index.index(), id), kText);
  requests.add(KOVDocumentID(id), DocumentAction::AddOrReplace);
  // From the second request on, a writer deletes its previous document: request 3 adds number 3
  // and deletes number 2. The first has no predecessor.
  if (number == 0) return;
  requests.add(KOVDocumentID(index.documentId(writer, number - 1)), DocumentAction::Delete);
}

bool Crowd::Member::askForState(const CrowdIndex& index, IndexCounts& counts) {
  return tally("state", errorOf([&] { counts = client_.counts(index.index()); }));
}

bool Crowd::Member::run(CrowdIndex& index, KOVEnumFctCode function) {
  // Ended runs are read before this one begins, and begun runs after it is over, so an overlapping
  // run is noticed even if it has ended meanwhile. With four begun and ended, a lone run gives 5 -
  // 4 = 1; another one during it gives 6 - 4 = 2, and only then is busy an admissible answer.
  const int endedBefore = index.runsEnded;
  ++index.runsBegun;
  // Taken before the start, since requests that arrive later may miss this update.
  const Ledger::Moment start = index.now();
  const int code = errorOf([&] { client_.start(index.index(), function); });
  if (code == 0) awaitEnd(index);
  const bool hadCompany = index.runsBegun - endedBefore > 1;
  ++index.runsEnded;

  if (code == 0 && function == KOVFCT_UPDATE) index.updated(start);
  return tally(function == KOVFCT_UPDATE ? "update" : "reorganise", code, hadCompany);
}

// By the pid table, since asking the server may be refused.
void Crowd::Member::awaitEnd(const CrowdIndex& index) {
  // Waits for every background program listed for the index, which may include the run of another
  // member.
  for (const OsClProcess& program : backgroundProgramsOf(crowd_.instance_, index.index())) {
    if (!eventually([&] { return !program.isAlive(); })) throw std::runtime_error("a run hangs");
  }
}

void Crowd::Member::create(const CrowdIndex& index, KOVIndexType type) {
  // The client of the instance is shared by the members, unlike client_.
  const std::lock_guard lock(crowd_.instanceClientMutex_);
  crowd_.instance_.createFileIndex(index.index(), type);
}

void Crowd::Member::fill(CrowdIndex& index) {
  KOVDIDList requests;
  // The first documents of all writers go into one list, and a refusal here throws instead of
  // being tallied.
  for (int writer = 0; writer < index.writers(); ++writer) prepareRequest(index, writer, requests);
  client_.schedule(index.index(), requests);
  for (int writer = 0; writer < index.writers(); ++writer) index.acknowledged(writer);
  EXPECT_TRUE(run(index, KOVFCT_UPDATE));
}

// An n-gram index never uses a document number again, and its sessions must not grow for that.
void Crowd::Member::createAndFillAll() {
  for (CrowdIndex& index : crowd_.indexes_) {
    create(index, below(3) == 0 ? kNgramIndex : kLinguisticIndex);
    fill(index);
  }
  // The figures leave out the filling. The tally's mutex is not taken, so this has to be over
  // before other members make requests.
  crowd_.served_.clear();
}

}  // namespace orn::test
