// The request of a search, and the reading of its reply.
#include "programs/client/query/search.h"

#include "code/headers/admin/master_entry.h"
#include "programs/client/query/expression_writer.h"

namespace orn {
namespace {

constexpr std::uint16_t kSuspendedStatus = 113;

void putScope(KOVBuffer& out, const std::vector<SearchTarget>& targets) {
  out.startGroup(Item::IndexScope);
  for (const SearchTarget& target : targets) {
    out.startGroup(Item::IndexGroup);
    out.putChars(Item::IndexName, target.index);
    // A target without ids sends its name alone, which stands for the whole index.
    for (const std::string& id : target.ids) {
      out.putChars(target.idsAreGroups ? Item::DocumentGroupId : Item::DocumentId, id);
    }
    out.endGroup(Item::IndexGroup);
  }
  out.endGroup(Item::IndexScope);
}

void putConditionsAndAttributes(KOVBuffer& out, const Search& search) {
  // Zero means no bound for either number, and the item is then left out.
  if (search.lowestValue != 0) out.putUShort(Item::LowestValue, search.lowestValue);
  if (search.mostHits != 0) out.putUShort(Item::MostDocuments, search.mostHits);
  if (search.ranked) out.putFlag(Item::Ranking);
  if (!search.matching.thesaurus.empty()) {
    out.putChars(Item::ThesaurusName, search.matching.thesaurus);
    out.putUShort(Item::ThesaurusDepth, search.matching.thesaurusDepth);
  }
  out.putUShort(Item::Ccsid, kUtf8Ccsid);
  out.putUShort(Item::Language, search.language);
}

// Relies on the order of the reply: a document id opens a hit, and the values after it belong to
// that hit until the next id. If both kinds of value come, the later one stays.
void takeItem(const ReplyItem& item, SearchAnswer& answer) {
  const auto number = static_cast<std::uint32_t>(item.number());
  switch (item.codePoint) {
    case Item::IndexName:
      answer.index = item.body;
      break;
    case Item::SearchStatus:
      if (number == 0) break;
      // This status is translated so that callers see the same error code for a suspended index
      // wherever it is noticed; other numbers are taken as error codes directly.
      answer.refusal = number == kSuspendedStatus ? Error::IndexSuspended : Error(number);
      break;
    case Item::ReportedCount:
      answer.matches = number;
      break;
    case Item::DocumentId:
      answer.hits.push_back({std::string(item.body)});
      break;
    case Item::DocumentValue:
    case Item::FreeTextValue:
      if (!answer.hits.empty()) answer.hits.back().value = number;
      break;
    default:
      break;
  }
}

std::vector<SearchAnswer> answersIn(const Reply& reply) {
  std::vector<SearchAnswer> answers;
  for (const ReplyItem& item : reply.items()) {
    // Each result group opens a new answer, and items before the first group are passed over. The
    // strings are copied, so the answers do not depend on the reply.
    if (item.is(Item::IndexResult, ItemType::GroupStart)) answers.emplace_back();
    if (!answers.empty()) takeItem(item, answers.back());
  }
  // The status of a single index is also the return code, but then the reply is a whole one.
  if (answers.empty() || !answers.front().refusal) reply.raiseIfFailed();
  return answers;
}

}  // namespace

std::vector<SearchAnswer> runSearch(Client& client, const Search& search) {
  Request request(search.interactive ? command::kInteractiveSearch : command::kSearch);
  KOVBuffer& out = request.data();
  out.putFlag(Item::Parameter);
  // A single index is addressed by its own name, several through the master index, with the scope
  // listing them in both cases. The caller sees to it that there is at least one target.
  if (search.targets.size() == 1) {
    out.putChars(Item::IndexName, search.targets.front().index);
    out.putFlag(Item::Parameter);
  } else {
    out.putChars(Item::IndexName, kMasterIndexName);
  }
  putScope(out, search.targets);
  putConditionsAndAttributes(out, search);
  // A QueryError from here leaves before the exchange, so the server gets no part of the request.
  putExpression(out, search);
  return answersIn(client.connection().exchange(request));
}

}  // namespace orn
