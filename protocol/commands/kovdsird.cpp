// The commands that read and set the document input table, and the indexing rules in it.
#include "code/headers/admin/document_input_table.h"
#include "code/headers/admin/entry_proxy.h"
#include "code/headers/admin/environment.h"
#include "code/headers/admin/index_catalog.h"
#include "platform/documents/document_model.h"
#include "platform/services/code_page.h"
#include "protocol/commands/index_command.h"

namespace orn {
namespace {

bool needsModel(std::uint16_t format) { return format == 16 || format == 17; }

bool excludesModel(std::uint16_t format) {
  return format == 2 || format == 11 || format == 14 || (format >= 0x1001 && format <= 0x1008) ||
         format == 0x1042;
}

void readRulesBracket(KOVBuffer& in, ItemType type) {
  if (!in.peek().is(Item::IndexingRules, type)) raise(Error::BadRequest);
  in.skip(KOVDsItemHdr::kSize);
}

void checkRules(const KOVSrchIndex& index, const KOVDefaultDitEntry& rule,
                const KOVDocumentModelDitEntry& model) {
  const bool namesModel = !model.get_name().empty();
  if (!index.testIndexFlag(kDocumentModelBit)) {
    if (needsModel(rule.get_format()) || namesModel) raise(Error::ModelNotForIndex);
    return;
  }
  if (excludesModel(rule.get_format())) raise(Error::FormatNotForModel);
  if (!namesModel) return;
  // The name is checked as the index will read it, in the CCSID sent with it: its bytes alone
  // would let pass a name that no open of the index finds, or one that makes every open fail.
  if (!isKnownCodePage(model.get_ccsid())) raise(Error::UnknownDocumentModel);
  KOVDocumentModel* current = index.get_documentModel();
  if (!current || !current->setDocumentModel(model.systemName().c_str())) {
    raise(Error::UnknownDocumentModel);
  }
}

// An index with a document model has no index object while its table makes no sense. That must not
// keep anyone from looking at the table and replacing it.
std::unique_ptr<KOVIndexCatalogEntryProxy> openCatalogEntry(KOVQZEnvironment& environment,
                                                            const KOVIndexID& id) {
  std::int32_t rc = KOVIndexCatalog::kAccessed;
  auto entry = environment.get_catalog().get_entry(id, rc, KOV_FOREGROUND);
  if (!entry)
    raise(rc == KOVIndexCatalog::kCacheFull ? Error::MasterCacheFull : Error::IndexNotFound);
  return entry;
}

}  // namespace

void KOVCmdGetDocumentInputTable::run(const Request& request) {
  const auto index = openCatalogEntry(environment(), request.index);
  const NoFlushRegion reply(request.out);
  KOVDocumentInputTable(index->get_dataPath()).write(request.out);
}

void KOVCmdSetDocumentInputTable::run(const Request& request) {
  const auto index = openCatalogEntry(environment(), request.index);
  KOVDocumentInputTable(index->get_dataPath()).set(request.in);
}

void KOVCmdGetIndexingRules::run(const Request& request) {
  const auto index = openIndex(request);
  KOVDocumentInputTable table(index->getDataDirectory());
  KOVDefaultDitEntry rule;
  KOVDocumentModelDitEntry model;
  table.getIndexingRules(rule);
  table.getIndexingRules(model);

  request.out.startGroup(Item::IndexingRules);
  rule.write(request.out);
  model.write(request.out);
  request.out.endGroup(Item::IndexingRules);
}

void KOVCmdSetIndexingRules::run(const Request& request) {
  const auto index = openIndex(request);
  KOVDefaultDitEntry rule;
  KOVDocumentModelDitEntry model;
  readRulesBracket(request.in, ItemType::GroupStart);
  rule.read(request.in);
  model.read(request.in);
  checkRules(*index, rule, model);
  readRulesBracket(request.in, ItemType::GroupEnd);

  KOVDocumentInputTable table(index->getDataDirectory());
  table.setIndexingRules(rule);
  table.setIndexingRules(model);
}

}  // namespace orn
