// The entries through which the library reaches the two index modules.
#include "modules/modules.h"

#include "code/eheaders/request_area.h"
#include "code/eheaders/system_control_block.h"
#include "modules/common/file_service.h"
#include "modules/ngram/ngram_index.h"
#include "modules/ngram/ngram_query.h"
#include "modules/word/word_index.h"
#include "modules/word/word_query.h"

namespace orn {
namespace {

// The template supplies the three factory methods that both index modules share: each call builds
// the index object, file service or query builder named by the template arguments and gives the
// caller ownership of it. The word module adds the language services and the request entries.
// Registration makes one constant object of each module and passes on their addresses, so the
// modules themselves carry no state from one request to the next.
template <typename Interface, typename Index, typename FileService, typename QueryBuilder>
class Module : public Interface {
  std::unique_ptr<KOVIndexInterface> makeIndex(KOVQZEnvironment& environment, const KOVIndexID& id,
                                               KOV_PROCESS_TYPE type) const override {
    return std::make_unique<Index>(environment, id, type);
  }

  std::unique_ptr<KOVIndexFileService> makeFileService(KOVQZEnvironment& environment,
                                                       const KOVIndexInfo& info) const override {
    return std::make_unique<FileService>(info, ModuleServices::of(environment));
  }

  std::unique_ptr<KOVIntQueryBuilder> makeQueryBuilder(KOVSearchScope& scope,
                                                       KOVQueryType& queryType, int mode,
                                                       KOVThesSettings* thesaurus) const override {
    return std::make_unique<QueryBuilder>(scope, queryType, mode, thesaurus);
  }
};

using NgramModule = Module<IndexModule, KOVVRDIndex, KOVVRDIndexFileService, KOVVRDInternalQB>;

// Its services and its core requests serve the n-gram module too.
class WordModule final
    : public Module<WordIndexModule, KOVIndex, KOVSBCSIndexFileService, KOVIntQZQB> {
  // The language argument is ignored; the services are built from the resource path alone.
  std::unique_ptr<KOVLingServices> makeLingServices(const KOVLocation& resourcePath,
                                                    KOVEnumLanguage) const override {
    return std::make_unique<ModuleServices>(resourcePath);
  }

  // QUER and QUEF go to the query handler, SOFF is accepted without any work, and every other code
  // is refused.
  void kovsr00(SystemCtlBlk& ctl) const override {
    const std::string_view request = ctl.requestArea->code();
    if (request == "QUER" || request == "QUEF") {
      handleQueryRequest(ctl);
    } else if (request != "SOFF") {
      refuseRequest(ctl);
    }
  }

  void kovgdocn(SystemCtlBlk& ctl) const override { refuseRequest(ctl); }

  void kovbr00(SystemCtlBlk& ctl, std::string_view, int) const override { ctl.moduleState.reset(); }
};

}  // namespace

void registerIndexModules() {
  // The registry gets bare pointers, so both objects are static and stay alive after this function
  // returns.
  static const WordModule word;
  static const NgramModule ngram;
  registerIndexModules({&word, &ngram});
}

}  // namespace orn
