// Opening the five shared objects of an instance in one step.
#include "code/headers/admin/shared_tables.h"

#include "code/headers/admin/settings.h"

namespace orn {
namespace {

template <typename Table>
void open(Table& table, const KOVSharedKey& key, std::uint32_t capacity,
          KOVProxySrvAccessMode mode) {
  table.set_sharedKey(key);
  table.set_maxNumberOfElements(capacity);
  table.init(mode);
}

}  // namespace

KOVShTablesContainer::KOVShTablesContainer(const KOVSettings& settings)
    : pidTable(settings), masterBase(settings), settings_(settings) {}

void KOVShTablesContainer::init(KOVProxySrvAccessMode mode) {
  masterBase.init(mode);
  open(adminTable, settings_.get_adminTableKey(), settings_.get_maxMtEntries(), mode);
  open(fileIndex, settings_.get_fileIndexKey(), settings_.get_maxIndexEntries(), mode);
  open(masterCache, settings_.get_masterCacheKey(), settings_.get_maxMtEntries(), mode);
  open(pidTable, settings_.get_pidTableKey(), settings_.get_pidTableCapacity(), mode);
  initialized_ = true;
}

}  // namespace orn
