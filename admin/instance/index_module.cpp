// The index modules that the program has registered.
#include "code/headers/admin/index_module.h"

namespace orn {
namespace {

IndexModules registered;

}  // namespace

void registerIndexModules(const IndexModules& modules) { registered = modules; }

const IndexModules& indexModules() { return registered; }

const IndexModule& indexModuleFor(KOVIndexType type) {
  const bool known = type >= kLinguisticIndex && type <= kInflectionIndex;
  const IndexModule* module = isNgramIndex(type) ? registered.ngram : registered.word;
  if (!known || !module) raise(Error::UnknownIndexType);
  return *module;
}

}  // namespace orn
