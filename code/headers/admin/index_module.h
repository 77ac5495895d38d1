// What the library needs of an index module, and where a program registers its modules.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "code/headers/admin/index_types.h"
#include "code/headers/admin/process_type.h"
#include "code/headers/admin/settings.h"

namespace orn {

class KOVIndexFileService;
class KOVIndexInfo;
class KOVIndexInterface;
class KOVIntQueryBuilder;
class KOVQZEnvironment;
class KOVSearchScope;
class KOVThesSettings;
struct KOVQueryType;
struct SystemCtlBlk;

// What the word module knows about languages. The environment keeps one for the whole process.
class KOVLingServices {
 public:
  virtual ~KOVLingServices() = default;
};

// A module makes the objects that differ between the kinds of index. It has no state of its own and
// is called from any thread.
class IndexModule {
 public:
  virtual std::unique_ptr<KOVIndexInterface> makeIndex(KOVQZEnvironment& environment,
                                                       const KOVIndexID& id,
                                                       KOV_PROCESS_TYPE type) const = 0;
  virtual std::unique_ptr<KOVIndexFileService> makeFileService(KOVQZEnvironment& environment,
                                                               const KOVIndexInfo& info) const = 0;
  virtual std::unique_ptr<KOVIntQueryBuilder> makeQueryBuilder(
      KOVSearchScope& scope, KOVQueryType& queryType, int mode,
      KOVThesSettings* thesaurus) const = 0;

 protected:
  ~IndexModule() = default;
};

// The word module also serves the process as a whole.
class WordIndexModule : public IndexModule {
 public:
  virtual std::unique_ptr<KOVLingServices> makeLingServices(const KOVLocation& resourcePath,
                                                            KOVEnumLanguage language) const = 0;

  // The core requests GETW, GETX, GETY, QUER and QUEF; also called for SOFF.
  virtual void kovsr00(SystemCtlBlk& system) const = 0;
  // The core request GDOC.
  virtual void kovgdocn(SystemCtlBlk& system) const = 0;
  // The last word of a session, with "SOFF" and 32.
  virtual void kovbr00(SystemCtlBlk& system, std::string_view request, int value) const = 0;

 protected:
  ~WordIndexModule() = default;
};

// The modules of this process. Either may be missing.
struct IndexModules {
  const WordIndexModule* word = nullptr;  // index types 1 to 4 and 7
  const IndexModule* ngram = nullptr;     // index types 5 and 6
};

// A program does this first, before it has threads or an environment. The modules stay its own.
void registerIndexModules(const IndexModules& modules);
const IndexModules& indexModules();
// Raises 1106 for a type that is unknown or whose module is missing.
const IndexModule& indexModuleFor(KOVIndexType type);

}  // namespace orn
