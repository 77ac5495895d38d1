// The administration view of one index.
#include <span>

#include "code/headers/admin/administration.h"
#include "code/headers/admin/environment.h"
#include "code/headers/admin/index_catalog.h"

namespace orn {
namespace {

// In the order of KOVEnumFctCode.
constexpr IndexFunction kReportedFunctions[] = {IndexFunction::Search, IndexFunction::Queue,
                                                IndexFunction::Update, IndexFunction::Reorg,
                                                IndexFunction::CleanUp};

// Carries the changes of an administration's statuses into the index's record.
class KOVFunctionStatusStrategy final : public KOVPrxSetInfoStrategy {
 public:
  explicit KOVFunctionStatusStrategy(std::span<const KOVFunctionStatus> statuses)
      : statuses_(statuses) {}

  bool apply(KOVAtIndexInfo& working) override {
    bool changed = false;
    for (std::size_t i = 0; i < statuses_.size(); ++i) {
      changed |= statuses_[i].applyChanges(working.record(kReportedFunctions[i]));
    }
    return changed;
  }

 private:
  std::span<const KOVFunctionStatus> statuses_;
};

// The index may also become suspended just after we have asked.
void repairUnlessSuspended(KOVIndexCatalogEntryProxy& index) {
  try {
    if (!index.isSuspended()) index.repairAll();
  } catch (const KOVException& error) {
    if (error.code() != Error::IndexSuspended) throw;
  }
}

}  // namespace

KOVAdministration::KOVAdministration(KOVQZEnvironment& environment, const KOVIndexID& id)
    : environment_(environment), id_(id) {}

void KOVAdministration::init() {
  statuses_.clear();
  for (IndexFunction function : kReportedFunctions) {
    statuses_.emplace_back(snapshot_.record(function));
  }
}

KOVIndexCatalogEntryProxy& KOVAdministration::openIndex() {
  std::int32_t rc = KOVIndexCatalog::kAccessed;
  proxy_ = environment_.get_catalog().get_entry(id_, rc, KOV_FOREGROUND);
  if (proxy_) return *proxy_;
  if (rc == KOVIndexCatalog::kCacheFull) raise(Error::MasterCacheFull);
  raise(rc == KOVIndexCatalog::kNotUsable ? Error::IndexNotFound : Error::IndexNotCatalogued);
}

void KOVAdministration::refresh() {
  KOVIndexCatalogEntryProxy& index = openIndex();
  repairUnlessSuspended(index);
  index.describe(snapshot_, indexInfo_, libraryInfo_);
  clearChanges();
  closeIndex();
}

void KOVAdministration::set() {
  KOVFunctionStatusStrategy strategy(statuses_);
  openIndex().set_info(strategy);
  clearChanges();
  closeIndex();
}

void KOVAdministration::clearChanges() {
  for (KOVFunctionStatus& status : statuses_) status.clearChanges();
}

KOVFunctionStatus* KOVAdministration::get_functionStatus(KOVEnumFctCode code) {
  const bool known = code >= KOVFCT_SEARCH && code <= std::ssize(statuses_);
  return known ? &statuses_[code - KOVFCT_SEARCH] : nullptr;
}

void KOVAdministration::get_documentCounts(std::uint32_t& primary, std::uint32_t& secondary) const {
  primary = snapshot_.get_primaryDocCount();
  secondary = snapshot_.get_secondaryDocCount();
}

void KOVAdministration::get_currentDB(KOVActiveDB& primary, KOVActiveDB& secondary) const {
  primary = snapshot_.get_primary();
  secondary = snapshot_.get_secondary();
}

IndexState KOVAdministration::status() {
  const IndexState state = openIndex().status();
  closeIndex();
  return state;
}

void KOVAdministration::suspend() {
  openIndex().suspend();
  closeIndex();
}

void KOVAdministration::suspendReadOnly() {
  openIndex().suspendReadOnly();
  closeIndex();
}

void KOVAdministration::resume() {
  openIndex().resume();
  closeIndex();
}

}  // namespace orn
