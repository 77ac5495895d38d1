// Running a query: from its plan to the list of hits.
#include "modules/common/search/query_request.h"

#include <cmath>

#include "code/eheaders/access_record.h"
#include "code/eheaders/messages.h"
#include "code/eheaders/query_records.h"
#include "code/eheaders/session_control_block.h"
#include "modules/common/search/matcher.h"
#include "modules/common/search/scope.h"

namespace orn {
namespace {

// Runs a plan on the accessed index and stores the hits as the session's current query. QueryRun
// looks up the terms and the scope first; then a Matcher walks the spans, and the matches are
// either collected by number or fed to a Ranking. Matcher and Ranking share the same terms, so a
// span is scored while the matcher still stands on it. Counts and frequencies go straight into the
// request's outcome.
constexpr std::string_view kModuleName = "KOVSR00";
constexpr double kValuePerScore = 1000;
constexpr double kBestShare = 100;

// Good for one call of hits, which adds to the outcome without clearing it. The index and the
// request must outlive the run.
class QueryRun {
 public:
  QueryRun(IndexReader& index, QueryRequest& request)
      : index_(index), request_(request), plan_(request.plan), outcome_(request.outcome) {
    index.startQuery();
    // A TermNumber is a place in this vector, so the order of the plan is kept. It is filled
    // before matching starts, since the ranking holds pointers to its elements.
    terms_.reserve(plan_.terms.size());
    for (const auto& term : plan_.terms) {
      terms_.push_back(term->lookUp({index, request.indexType, request.model}));
    }
    // A scope without ids means the whole index: scope_ stays unset, and the live documents are
    // the candidates.
    if (!request.scope.ids().empty()) scope_ = documentsInScope(index, request.scope);
  }

  std::vector<ResultEntry> hits() {
    Matcher matcher(plan_.condition, terms_, scope_ ? *scope_ : index_.liveDocuments());
    return plan_.order == Order::ByNumber ? firstMatches(matcher) : hitsFrom(bestMatches(matcher));
  }

 private:
  std::vector<ResultEntry> firstMatches(Matcher& matcher) {
    const Delivery& delivery = request_.delivery;
    // Every value is 0 in this order, so a lowest value above 0 leaves nothing to deliver. The
    // matches are still counted.
    const std::size_t wanted = delivery.lowestValue > 0 ? 0 : delivery.mostDocuments;
    std::vector<ResultEntry> hits;
    while (matcher.next()) {
      outcome_.matches += matcher.matches().count();
      // A full list does not end the loop, because the count must cover all spans: with a limit of
      // 10 and 500 matches, there are 10 hits and 500 matches.
      if (hits.size() == wanted) continue;
      matcher.matches().forEach([&](std::uint32_t index) {
        if (hits.size() < wanted) hits.push_back({matcher.span() * kDocumentsPerSpan + index});
      });
    }
    return hits;
  }

  std::vector<RankedDocument> bestMatches(Matcher& matcher) {
    Ranking ranking(index_.lengths(), request_.delivery.mostDocuments);
    // The weight of a lone term does not change the order, so it can wait until the matches are
    // counted. That spares a phrase from being evaluated twice.
    const bool weighLater = matchesAreThoseOfOneTerm();
    for (const TermNumber term : plan_.rankingTerms) {
      ranking.addTerm(terms_[term], weighLater ? 1 : weigh(documentFrequency(terms_[term])));
    }
    while (matcher.next()) {
      outcome_.matches += matcher.matches().count();
      ranking.addMatches(matcher.span(), matcher.matches());
    }
    std::vector<RankedDocument> best = ranking.takeBest();
    if (weighLater) {
      // The scores were computed with weight 1, so multiplying now gives the same result. This
      // call also notes the one document frequency that was skipped above.
      const double weight = weigh(outcome_.matches);
      for (RankedDocument& document : best) document.score *= weight;
    }
    return best;
  }

  bool matchesAreThoseOfOneTerm() const {
    const Condition* condition = &plan_.condition;
    // Chains of one operand change nothing and are unwrapped; a single criterion with one term
    // arrives as a term inside two chains. A scope rules the shortcut out, since the matches could
    // then be fewer than the documents with the term.
    while (condition->kind == Condition::Kind::Chain && condition->operands.size() == 1) {
      condition = &condition->operands.front();
    }
    return !scope_ && condition->kind == Condition::Kind::Term && plan_.rankingTerms.size() == 1 &&
           plan_.rankingTerms.front() == condition->term;
  }

  std::uint32_t documentFrequency(Term& term) {
    // The frequency must be that of live documents, so the stored count serves only while nothing
    // is deleted. Otherwise the matches are counted.
    const auto stored = index_.hasDeletedDocuments() ? std::nullopt : term.storedDocumentCount();
    return stored ? *stored : term.countMatches(index_.liveDocuments());
  }

  // Notes the frequency of the next ranking term, and answers its weight.
  double weigh(std::uint32_t documentFrequency) {
    outcome_.documentFrequencies.push_back(documentFrequency);
    return termWeight(documentFrequency, index_.liveCount());
  }

  std::vector<ResultEntry> hitsFrom(const std::vector<RankedDocument>& best) {
    std::vector<ResultEntry> hits;
    for (const RankedDocument& document : best) {
      // A score of 2.3456 becomes 2346. Shares are rounded up: against a best score of 8, a score
      // of 2 gives 25, and a tiny one still gives 1.
      const double value = plan_.order == Order::ByScore
                               ? std::round(document.score * kValuePerScore)
                               : std::ceil(document.score / best.front().score * kBestShare);
      // The best come first, so the first value below the limit ends the list. Written this way,
      // the test also stops at NaN, which a best score of 0 yields as a share.
      if (!(value >= request_.delivery.lowestValue)) break;
      hits.push_back({document.number, static_cast<std::uint32_t>(value)});
      // Noted only for documents that are delivered, so place i belongs to hit i + 1, as getSlice
      // expects.
      if (plan_.order == Order::ByScore) noteTermFrequencies(document);
    }
    return hits;
  }

  void noteTermFrequencies(const RankedDocument& document) {
    std::vector<tfinfo>& frequencies = outcome_.termFrequencies.emplace_back();
    frequencies.reserve(document.frequencies.size() + 1);
    for (const auto [term, count] : document.frequencies) {
      // The ranking numbers terms by their place in rankingTerms, which must be turned into the
      // plan's number before a key is made.
      frequencies.push_back({termKeyOf(plan_.rankingTerms[term]), 1, count});
    }
    frequencies.emplace_back();  // ends the array
  }

  IndexReader& index_;
  const QueryRequest& request_;
  const QueryPlan& plan_;
  QueryOutcome& outcome_;
  std::vector<Term> terms_;
  std::optional<DocumentSet> scope_;
};

}  // namespace

void handleQueryRequest(SystemCtlBlk& ctl) {
  auto* request = dynamic_cast<QueryRequest*>(ctl.parameters->record());
  const bool isAccessed = ctl.accessRecord && ctl.accessRecord->state == AccessState::Query;
  if (!request || !isAccessed) return refuseRequest(ctl);

  // Evaluated before the session is touched here: if this raises, currentQuery still names the
  // previous query.
  const std::vector<ResultEntry> hits = QueryRun(IndexReader::of(ctl), *request).hits();
  request->outcome.hits = static_cast<std::uint32_t>(hits.size());
  ctl.session->queryState.option = ReplyOption::Value;
  const ResultSummary summary{.value = request->outcome.matches};
  if (!storeQueryResult(ctl, ++ctl.session->currentQuery, summary, hits)) {
    kovputMsg(ctl, kModuleName, "SR002", Severity::Error);
  }
}

void refuseRequest(SystemCtlBlk& ctl) {
  kovputMsg(ctl, kModuleName, "SR001", Severity::Refused,
            {MessageInsert::characters(ctl.requestArea->code())});
}

}  // namespace orn
