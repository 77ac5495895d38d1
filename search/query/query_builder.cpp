// The check of a query against the indexes of its scope, and the choice of the index module.
#include "code/headers/search/query_builder.h"

#include <optional>

#include "code/headers/admin/index_module.h"
#include "code/headers/indexing/search_index.h"
#include "code/headers/search/internal_query.h"
#include "code/headers/search/search_scope.h"
#include "platform/services/errors.h"

namespace orn {
namespace {

// The type as which an index of type `next` and those seen so far can be searched together.
KOVIndexType mergeTypes(KOVIndexType common, KOVIndexType next) {
  const auto are = [=](KOVIndexType one, KOVIndexType other) {
    return (common == one && next == other) || (common == other && next == one);
  };
  if (common == next || are(kNgramIndex, kCaseNgramIndex)) return common;
  if (are(kLinguisticIndex, kFeatureIndex)) return kLinguisticIndex;
  if (are(kDualIndex, kPreciseIndex)) return kPreciseIndex;
  raise(Error::IncompatibleIndexTypes);
}

// What the usable indexes of a scope have in common.
class ScopeSurvey {
 public:
  // Marks the entry as usable or with its status.
  void include(KOVScopeEntryBase& entry, const KOVSrchIndex& index) {
    std::int32_t reason = 0;
    if (!index.isAvailable(reason)) return entry.setStatus(static_cast<std::uint16_t>(reason));

    KOVIndexType type = kDefaultIndexType;
    try {
      type = index.getIndexType();
      allHaveModels_ = allHaveModels_ && index.testIndexFlag(kDocumentModelBit);
    } catch (const KOVException& error) {
      // It was suspended just now, which must not cost the answers of the other indexes.
      return entry.setStatus(error.getServerRC());
    }
    entry.setUsable();
    type_ = type_ ? mergeTypes(*type_, type) : type;
  }

  // Nothing while no index is usable.
  std::optional<KOVIndexType> type() const { return type_; }
  bool documentModel() const { return type_ && allHaveModels_; }

 private:
  std::optional<KOVIndexType> type_;
  bool allHaveModels_ = true;
};

bool isOneUnusableIndex(const KOVSearchScope& scope) {
  return scope.entries().size() == 1 && !scope.entries().front()->isUsable();
}

}  // namespace

std::unique_ptr<KOVIntQueryInterface> KOVIntQueryBuilder::construct(KOVQZEnvironment& environment,
                                                                    const KOVQueryTokens& tokens) {
  KOVIndexType commonType = kPreciseIndex;
  complies2IndexType(environment, tokens, commonType);
  if (isOneUnusableIndex(scope_)) return nullptr;

  const IndexModule& module = indexModuleFor(commonType);
  if (!isNgramIndex(commonType)) queryType_.indexType = commonType;
  return module.makeQueryBuilder(scope_, queryType_, mode_, thesaurus_)
      ->construct(environment, tokens);
}

void KOVIntQueryBuilder::complies2IndexType(KOVQZEnvironment& environment,
                                            const KOVQueryTokens& tokens,
                                            KOVIndexType& commonType) {
  const KOVSearchScope::Entries& entries = scope_.entries();
  if (entries.empty()) raise(Error::EmptyScope);

  ScopeSurvey survey;
  const KOVSrchIndex first(environment, entries.front()->index(), KOV_FOREGROUND);
  survey.include(*entries.front(), first);
  for (std::size_t i = 1; i < entries.size(); ++i) {
    survey.include(*entries[i], KOVSrchIndex(environment, entries[i]->index(), KOV_FOREGROUND));
  }
  if (isOneUnusableIndex(scope_)) return;

  commonType = survey.type().value_or(commonType);
  for (const auto& token : tokens) token->complies2(commonType, survey.documentModel());
}

}  // namespace orn
