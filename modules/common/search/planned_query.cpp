// Driving a search between the start and the stop of the search controller, and filling its lists.
#include "modules/common/search/planned_query.h"

#include <algorithm>
#include <utility>

#include "code/headers/search/result_list.h"
#include "modules/common/module_services.h"
#include "platform/services/scope_guard.h"

namespace orn {

// Runs one plan on the indexes of a scope, either whole through the search overloads or step by
// step from startSearchSession to endSearchSession. Both ways share the same steps: start opens an
// index and its controller, doTheSearch runs the plan and appends an outcome, and getSlice fetches
// hits of the last outcome. The open index, entry, controller and session are members, so one
// index is searched at a time, and a start that succeeds needs its end.
PlannedQuery::PlannedQuery(KOVQZEnvironment& environment, KOVSearchScope& scope, QueryPlan plan)
    : KOVIntQueryInterface(environment, scope),
      plan_(std::move(plan)),
      sessions_(ModuleServices::of(environment).sessions) {}

void PlannedQuery::search(KOVQZEnvironment& environment, const KOVProcessingConditions& conditions,
                          KOVSRL& list) {
  setProcessingConditions(conditions);
  searchWhole(environment, *scope().entries().front(), list);
}

void PlannedQuery::search(KOVQZEnvironment& environment, const KOVProcessingConditions& conditions,
                          KOVListOfSRLs& lists) {
  setProcessingConditions(conditions);
  for (const auto& entry : scope().entries()) {
    auto list = std::make_unique<KOVSRL>(environment);
    try {
      searchWhole(environment, *entry, *list);
    } catch (const KOVException& error) {
      // What is wrong with one index must not cost the answers of the others.
      if (error.code() == Error::FeatureUnavailable) throw;
      // The list is still delivered, with the server's code as its status, so a failed entry keeps
      // its place in the reply.
      list->setStatus(error.getServerRC());
    }
    lists.addSRL(std::move(list));
  }
}

void PlannedQuery::search(KOVQZEnvironment& environment, const KOVProcessingConditions& conditions,
                          KOVBuffer& reply) {
  KOVListOfSRLs lists;
  search(environment, conditions, lists);
  // The documents point into outcomes_, which outlives the sessions, so writing can wait until
  // every index has been closed.
  lists.write(reply);
}

void PlannedQuery::searchWhole(KOVQZEnvironment& environment, const KOVScopeEntryBase& entry,
                               KOVSRL& list) {
  list.setIndex(entry.index());
  list.set_pIntQuery(this);
  if (!entry.isUsable()) return list.setStatus(entry.status());
  start(environment, entry, list);
  // A refused start leaves its code in the list and nothing open. The guard has to come after this
  // check, or it would stop a controller that never started.
  if (list.status() != 0) return;
  const ScopeExit end([&] { endSearchSession(); });
  doTheSearch(list);
  const std::uint32_t hits = outcomes_.back().hits;
  // Hits count from 1. If kSliceSize were 100, 250 hits would be fetched as 1 to 100, 101 to 200
  // and 201 to 250.
  for (std::uint32_t done = 0; done < hits; done += KOVSessionBoundSRL::kSliceSize) {
    getSlice(list, done + 1, std::min(hits, done + KOVSessionBoundSRL::kSliceSize));
  }
}

void PlannedQuery::startSearchSession(KOVQZEnvironment& environment,
                                      const KOVProcessingConditions& conditions, KOVSRL& list) {
  setProcessingConditions(conditions);
  start(environment, *scope().entries().front(), list);
}

void PlannedQuery::start(KOVQZEnvironment& environment, const KOVScopeEntryBase& entry,
                         KOVSRL& list) {
  auto handle = std::make_unique<KOVSrchIndex>(environment, entry.index(), KOV_FOREGROUND);
  // The index may have been taken away since the query builder looked at it.
  if (std::int32_t reason = 0; !handle->isAvailable(reason)) return list.setStatus(reason);
  try {
    // The handle is still local here, so a refusal from either call destroys it and leaves index()
    // as it was.
    controller_ = &handle->getSearchController();
    controller_->start();
  } catch (const KOVException& refusal) {
    return list.setStatus(refusal.getServerRC());
  }
  index() = std::move(handle);
  entry_ = &entry;
  // The controller is running now. If no session can be taken, this stops it and lets go of the
  // index.
  const ScopeFailure end([&] { endSearchSession(); });
  session_ = sessions_.take(*index());
}

int PlannedQuery::doTheSearch(KOVSRL& list) {
  // A session that threw is destroyed and not kept for reuse. endSearchSession then finds session_
  // empty and just stops the controller.
  const ScopeFailure dropSession([&] { session_.reset(); });
  Delivery delivery{.lowestValue = conditions().lowestValue};
  // Zero in the conditions means no limit, so the default of UINT32_MAX stays.
  if (conditions().mostDocuments != 0) delivery.mostDocuments = conditions().mostDocuments;
  QueryRequest request(plan_, delivery, *entry_);
  request.indexType = index()->getIndexType();
  request.model = index()->get_documentModel();
  session_->run(request);
  // The request ends with this call, but the term frequencies must last until the list is written.
  // A deque lets later outcomes be appended without moving this one.
  const QueryOutcome& outcome = outcomes_.emplace_back(std::move(request.outcome));

  list.get_pIntSRL()->hitCount = outcome.hits;
  KOVFoundDocumentList& documents = *list.get_pDocumentList();
  documents.setKind(listKind());
  documents.setMaximum(outcome.hits);
  // With 5000 matches and a limit of 100, the maximum is 100 and the reported count 5000.
  documents.setReportedCount(outcome.matches);
  if (plan_.order == Order::ByScore) {
    for (std::size_t i = 0; i < outcome.documentFrequencies.size(); ++i) {
      list.get_pDocFreqList()->add(termKeyOf(plan_.rankingTerms[i]),
                                   outcome.documentFrequencies[i]);
    }
  }
  return 0;
}

void PlannedQuery::getSlice(KOVSRL& list, std::uint32_t first, std::uint32_t last) {
  const ScopeFailure dropSession([&] { session_.reset(); });
  const auto& frequencies = outcomes_.back().termFrequencies;
  EngineOutputWriter writer(listKind());
  // The frequencies count from 0, so a slice that starts at hit 101 begins at place 100. Outside
  // the order ByScore they are empty, and the writer gets null.
  std::uint32_t hit = first - 1;
  session_->fetch(first, last, [&](std::string_view id, std::uint32_t value) {
    const tfinfo* terms = hit < frequencies.size() ? frequencies[hit++].data() : nullptr;
    if (!writer.add(id, value, terms)) raise(Error::Internal, "slice too large");
  });
  ByteView output = writer.output();
  list.get_pDocumentList()->readEngineOutput(output);
}

void PlannedQuery::endSearchSession() {
  // Locals go in reverse order: the controller is stopped first, even if giving back the session
  // throws, and only then is this reference to the index released.
  const KOVRefCountLink<KOVSrchIndex> handle = std::exchange(index(), {});
  const ScopeExit stop([&] { controller_->stop(); });
  if (auto session = std::move(session_)) {
    session->dropHits();
    sessions_.keep(std::move(session));
  }
}

void PlannedQuery::writeGlobalData(KOVBuffer& reply) {
  for (TermNumber term = 0; term < plan_.terms.size(); ++term) {
    // The key comes from the place in plan_.terms, as it does for the document frequencies, so the
    // client can match the two.
    plan_.terms[term]->writeForms(reply, termKeyOf(term));
  }
}

DocumentListKind PlannedQuery::listKind() const {
  if (plan_.order == Order::ByNumber) return DocumentListKind::Boolean;
  return plan_.order == Order::ByScore ? DocumentListKind::Ranked : DocumentListKind::FreeText;
}

}  // namespace orn
