// The handle on one catalogued index, for the time of one search, command or background function.
#include "code/headers/indexing/search_index.h"

#include "code/headers/admin/document_input_table.h"
#include "code/headers/admin/entry_proxy.h"
#include "code/headers/admin/environment.h"
#include "code/headers/admin/index_catalog.h"
#include "code/headers/admin/search_controller.h"
#include "platform/documents/document_model.h"

namespace orn {

KOVSrchIndex::KOVSrchIndex(KOVQZEnvironment& environment, const KOVIndexID& id,
                           KOV_PROCESS_TYPE type)
    : environment_(&environment), id_(id) {
  std::int32_t result = KOVIndexCatalog::kAccessed;
  proxy_ = environment.get_catalog().get_entry(id, result, type);
  if (!proxy_) {
    raise(result == KOVIndexCatalog::kCacheFull ? Error::MasterCacheFull : Error::IndexNotFound);
  }

  // Asking first whether the index is suspended would leave a moment in which it could become so.
  try {
    if (proxy_->testIndexFlag(kDocumentModelBit)) loadDocumentModel();
  } catch (const KOVException& error) {
    if (error.code() != Error::IndexSuspended) throw;
    status_ = kSuspended;
  }
}

KOVSrchIndex::~KOVSrchIndex() = default;

void KOVSrchIndex::loadDocumentModel() {
  KOVDocumentModelDitEntry rule;
  std::string name;
  if (KOVDocumentInputTable(getDataDirectory()).getIndexingRules(rule)) name = rule.systemName();
  model_ = std::make_unique<KOVDocumentModel>(getDataDirectory(), name);
}

// Even after a resume: the handle has no model, and must not pass for that of a usable index.
KOVIndexCatalogEntryProxy& KOVSrchIndex::unlessSuspended() const {
  if (status_ == kSuspended) raise(Error::IndexSuspended);
  return *proxy_;
}

const KOVLocation& KOVSrchIndex::getDataDirectory() const { return proxy_->get_dataPath(); }

const KOVLocation& KOVSrchIndex::getWorkDirectory() const { return proxy_->get_workPath(); }

KOVIndexType KOVSrchIndex::getIndexType() const { return unlessSuspended().get_indexType(); }

std::uint16_t KOVSrchIndex::getPosition() const {
  return static_cast<std::uint16_t>(proxy_->get_position());
}

void KOVSrchIndex::getLibraryInfo(KOVLibraryInfo& info) const { proxy_->get_libraryInfo(info); }

KOVSearchCtr& KOVSrchIndex::getSearchController() const { return proxy_->get_searchController(); }

bool KOVSrchIndex::testIndexFlag(int bit) const { return unlessSuspended().testIndexFlag(bit); }

bool KOVSrchIndex::isAvailable(std::int32_t& reason) const {
  if (status_ != 0) {
    reason = status_;
    return false;
  }
  try {
    getSearchController().check();
    return true;
  } catch (const KOVException& error) {
    reason = error.getServerRC();
    return false;
  }
}

}  // namespace orn
