// The search command: reads the index name, has the query parsed, and runs it.
#include "code/headers/search/search_command.h"

#include <string_view>

#include "code/headers/admin/master_entry.h"
#include "code/headers/search/query.h"
#include "code/headers/search/result_list.h"
#include "platform/services/buffer.h"
#include "platform/services/trace.h"
#include "search/parser/query_scanner.h"

namespace orn {
namespace {

constexpr int kTraceClass = 23;

// Some clients send the name with its terminating zero.
bool isMasterName(std::string_view name) {
  if (name.ends_with('\0')) name.remove_suffix(1);
  return name == kMasterIndexName;
}

void dropItem(KOVBuffer& in) { const KOVDsCharItem dropped(in); }

KOVDsCharItem readIndexName(KOVBuffer& in) {
  KOVDsItemHdr commandData;
  in.get(commandData);
  dropItem(in);
  return KOVDsCharItem(in);
}

}  // namespace

std::uint16_t KOVCmdSearch::Execute(KOVBuffer& in, KOVBuffer& out) {
  KOVFunctionTrace trace(TraceComponent::Commands, kTraceClass, "Execute");
  const KOVDsCharItem name = readIndexName(in);
  trace.note(" indexName ", name, " length = ", name.bodyLength());
  const bool isMaster = isMasterName(name.view());
  if (!isMaster) dropItem(in);

  KOVQuery query(environment());
  KOVQueryInputScanner scanner(environment(), query, in);
  scanner.setIndexName(isMaster ? kMasterIndexName : name.view());
  scanner.setCommandFlag(commandFlag_);
  scanner.parse();

  if (!isMaster) return searchOneIndex(query, out);
  query.search(out, KOVQuery::kDeliverDocuments, block_);
  return 0;
}

// After an exception it is the query's destructor that ends the session.
std::uint16_t KOVCmdSearch::searchOneIndex(KOVQuery& query, KOVBuffer& out) const {
  KOVSessionBoundSRL list(environment());
  query.startSearchSession(list, block_);
  if (list.status() == 0) query.doTheSearch(list);
  list.write(out);
  query.endSearchSession();
  return list.status();
}

}  // namespace orn
