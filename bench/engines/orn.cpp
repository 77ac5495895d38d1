// orn under the benchmark.
#include "bench/engines/orn.h"

#include "platform/documents/input_table_format.h"

namespace orn::bench {
namespace {

// Drives orn through its client interface, as a program outside the server would. The constructor
// creates an index on the server and sets its rules; build then schedules the documents, runs the
// update and compares the counts with what was asked for. Scheduling comes before running, and run
// returns only when the background program has ended. Searches use a connection of their own and
// assemble their request item by item.
std::string newIndexName() {
  // Counts across all objects in the process, giving BENCH1, BENCH2 and so on, so that two indexes
  // in one instance don't clash.
  static int made = 0;
  return "BENCH" + std::to_string(++made);
}

void putArgument(KOVBuffer& out, const std::string& text) {
  out.startGroup(Item::Argument);
  out.putChars(Item::TermText, text);
  out.endGroup(Item::Argument);
}

// A phrase is one argument with both words in it. AND and OR put their flag between two arguments,
// and a term stops after its first.
void putExpression(KOVBuffer& out, const Query& query) {
  if (query.kind == QueryKind::Phrase) return putArgument(out, query.first + ' ' + query.second);
  putArgument(out, query.first);
  if (query.kind == QueryKind::Term) return;
  out.putFlag(query.kind == QueryKind::And ? Item::And : Item::Or);
  putArgument(out, query.second);
}

}  // namespace

Answer OrnSearcher::search(const Query& query) {
  Request request(command::kSearch);
  KOVBuffer& data = request.data();
  data.putFlag(Item::Parameter);
  data.putChars(Item::IndexName, index_);
  data.putFlag(Item::Parameter);
  data.putUShort(Item::MostDocuments, kBest);
  data.putFlag(Item::Ranking);
  data.putUShort(Item::Ccsid, kUtf8Ccsid);
  data.putUShort(Item::Language, kEnglish);
  putExpression(data, query);

  const Reply reply = client_.call(request);
  Answer answer;
  // Picks out two kinds of item and passes over the others. The ids keep the order of the reply,
  // and without a count matches stays 0.
  for (const ReplyItem& item : reply.items()) {
    if (item.codePoint == Item::ReportedCount) answer.matches = item.number();
    if (item.codePoint == Item::DocumentId) answer.best.emplace_back(item.body);
  }
  return answer;
}

// connect() already reads instance_ and name_, so both must be declared before searcher_. The
// folder must end in a slash.
Orn::Orn(const OrnInstance& instance, const Corpus& corpus, const std::string& folder, int copies)
    : instance_(instance),
      corpus_(corpus),
      copies_(copies),
      name_(newIndexName()),
      client_(instance.location()),
      searcher_(connect()) {
  KOVIndexInfo index{KOVIndexID(name_)};
  index.set_indexType(kLinguisticIndex);
  index.set_dataPath(KOVLocation(folder + "data/"));
  index.set_workPath(KOVLocation(folder + "work/"));
  KOVLibraryInfo library;
  library.set_id(KOVLibID(corpus.folder()));
  library.set_serverLS(KOVLibraryService("files"));
  client_.createIndex(index, library);
  client_.setIndexingRules(name_, kPlainTextFormat, kUtf8Ccsid, kEnglish);
}

void Orn::build() {
  const std::size_t documents = corpus_.files().size();
  for (int copy = 0; copy < copies_; ++copy) schedule(copy, 0, documents);
  run(KOVFCT_UPDATE);
  const IndexCounts built = counts();
  // Two copies of 1000 files must give 2000 documents, whichever of the two indexes they are in.
  if (built.primaryDocuments + built.secondaryDocuments != documents * copies_) {
    throw std::runtime_error("orn has not indexed every document of " + corpus_.name());
  }
}

void Orn::schedule(int copy, std::size_t first, std::size_t count) {
  // Copy 0 of a.txt is asked for as 0\a.txt, so the copies count as different documents.
  const std::string group = std::to_string(copy) + '\\';
  KOVDIDList requests;
  for (std::size_t at = first; at < first + count; ++at) {
    // at() throws when first and count reach past the list; nothing has been sent by then.
    requests.add(KOVDocumentID(group + corpus_.files().at(at)), DocumentAction::AddOrReplace);
  }
  client_.schedule(name_, requests);
}

void Orn::run(KOVEnumFctCode function) {
  client_.start(name_, function);
  // The report is read only after the program has ended. The memory is stored first, so it is kept
  // even if the report holds an error.
  peakMemory_ = instance_.awaitBackgroundProgram();
  if (const auto error = client_.report(name_, function).error) raise(*error);
}

}  // namespace orn::bench
