// From the type of an index to the objects of its module.
#include "code/headers/indexing/index_factory.h"

#include "code/headers/admin/administration.h"
#include "code/headers/admin/environment.h"
#include "code/headers/admin/index_catalog.h"
#include "code/headers/admin/index_module.h"
#include "code/headers/indexing/index_file_service.h"
#include "code/headers/indexing/index_interface.h"

namespace orn {
namespace {

// Builds a fresh administration object for each call and returns the index information it holds
// after the refresh. Its failures reach the caller as exceptions.
KOVIndexInfo lookUp(KOVQZEnvironment& environment, const KOVIndexID& id) {
  KOVAdministration administration(environment, id);
  administration.init();
  administration.refresh();
  return administration.get_indexInfo();
}

// A background program has one place reserved, and the foreground places may all be taken.
KOVIndexType typeOf(KOVQZEnvironment& environment, const KOVIndexID& id, KOV_PROCESS_TYPE user) {
  if (user == KOV_BACKGROUND) {
    // The type comes from the catalog's cache without an administration object. An index that is
    // not cached falls through to the lookup below, as in the foreground.
    if (const auto type = environment.get_catalog().typeOfCachedIndex(id)) return *type;
  }
  return lookUp(environment, id).get_indexType();
}

}  // namespace

std::unique_ptr<KOVIndexInterface> KOVIndexFactory::createIndex(KOVQZEnvironment& environment,
                                                                const KOVIndexID& id,
                                                                KOV_PROCESS_TYPE type) {
  return indexModuleFor(typeOf(environment, id, type)).makeIndex(environment, id, type);
}

// Relies on the type in the given information and looks nothing up, so it also serves a caller
// that filled in the information itself because the admin file could not be read.
std::unique_ptr<KOVIndexFileService> KOVIndexFactory::getIndexFileService(
    KOVQZEnvironment& environment, const KOVIndexInfo& info) {
  return indexModuleFor(info.get_indexType()).makeFileService(environment, info);
}

// Needs a successful lookup first, unlike the overload that is given the information.
std::unique_ptr<KOVIndexFileService> KOVIndexFactory::getIndexFileService(
    KOVQZEnvironment& environment, const KOVIndexID& id) {
  return getIndexFileService(environment, lookUp(environment, id));
}

}  // namespace orn
