// Xapian as a yardstick: stems only, the id as a document's data, and a reader that stays open.
#include <xapian.h>

#include <stdexcept>

#include "bench/engines/engine.h"

namespace orn::bench {
namespace {

// Xapian's errors are no standard exceptions.
[[noreturn]] void fail(const Xapian::Error& error) {
  // Both function try blocks below end in this call. As it never returns, search needs no answer
  // after its handler.
  throw std::runtime_error(error.get_description());
}

// Writes the index through one handle and searches it through another, reader_, which build opens
// at its end. So build has to come before search.
class XapianEngine : public Engine {
 public:
  XapianEngine(const Corpus& corpus, std::string folder)
      : corpus_(corpus), folder_(std::move(folder)) {}

  void build() override try {
    Xapian::WritableDatabase writer(folder_, Xapian::DB_CREATE);
    Xapian::TermGenerator terms;
    terms.set_stemmer(stem_);
    // Stores the stems without a prefix, so the plain stems that queryFor makes can match them.
    terms.set_stemming_strategy(Xapian::TermGenerator::STEM_ALL);
    std::string text;
    for (const std::string& file : corpus_.files()) {
      corpus_.read(file, text);
      Xapian::Document document;
      document.set_data(file);
      // The generator adds its terms to this same document, as Xapian's objects are handles to
      // shared data. A new one for each file keeps the texts apart.
      terms.set_document(document);
      // Also records positions, which the phrase queries need.
      terms.index_text(text);
      writer.add_document(document);
    }
    // A reader sees the last committed state, so the commit must come before it is opened.
    writer.commit();
    reader_ = Xapian::Database(folder_);
  } catch (const Xapian::Error& error) {
    fail(error);
  }

  Answer search(const Query& query) override try {
    // No weighting is set, since Xapian ranks by BM25 by default.
    Xapian::Enquire enquire(reader_);
    enquire.set_query(queryFor(query));
    // Told to look at every document, it counts exactly.
    const Xapian::MSet best = enquire.get_mset(0, kBest, reader_.get_doccount());
    Answer answer{.matches = best.get_matches_estimated()};
    for (auto hit = best.begin(); hit != best.end(); ++hit) {
      answer.best.push_back(hit.get_document().get_data());
    }
    return answer;
  } catch (const Xapian::Error& error) {
    fail(error);
  }

 private:
  // Words pass through the same stemmer as the texts: "running" is looked up as "run". Unstemmed,
  // it would find nothing. A phrase asks for the two stems side by side, in order.
  Xapian::Query queryFor(const Query& query) const {
    if (query.kind == QueryKind::Term) return stem_(query.first);
    const auto operation = query.kind == QueryKind::And  ? Xapian::Query::OP_AND
                           : query.kind == QueryKind::Or ? Xapian::Query::OP_OR
                                                         : Xapian::Query::OP_PHRASE;
    return {operation, stem_(query.first), stem_(query.second)};
  }

  const Corpus& corpus_;
  std::string folder_;
  Xapian::Stem stem_{"english"};
  Xapian::Database reader_;
};

}  // namespace

std::unique_ptr<Engine> makeXapian(const Corpus& corpus, const std::string& folder) {
  return std::make_unique<XapianEngine>(corpus, folder);
}

}  // namespace orn::bench
