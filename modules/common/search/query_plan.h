// A query in the form in which it is evaluated: terms, and a condition over them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code/headers/admin/index_types.h"
#include "modules/common/search/term.h"

namespace orn {

class IndexReader;
class KOVBuffer;
class KOVDocumentModel;

struct SearchedIndex {
  IndexReader& reader;
  KOVIndexType type;
  const KOVDocumentModel* model;  // null without one
};

// What a module made of a search term. It can be looked up in any number of indexes.
class PlannedTerm {
 public:
  virtual ~PlannedTerm() = default;
  virtual Term lookUp(const SearchedIndex& index) const = 0;
  // Tells the client how the term was understood.
  virtual void writeForms(KOVBuffer& /*reply*/, std::uint16_t /*termKey*/) const {}
};

using TermNumber = std::uint32_t;  // a place in QueryPlan::terms

// How a reply names a term.
constexpr std::uint16_t termKeyOf(TermNumber term) { return static_cast<std::uint16_t>(term + 1); }
constexpr std::size_t kMostTerms = UINT16_MAX;

struct Condition {
  enum class Kind {
    Term,
    Chain,          // the operands, joined from left to right
    Not,            // one operand
    SameParagraph,  // each operand is a chain of terms, and one term of each is in the paragraph
    SameSentence,
  };
  enum class Join { And, Or };

  Kind kind = Kind::Chain;
  TermNumber term = 0;
  std::vector<Condition> operands;
  Join join = Join::Or;  // to the operands before it; Or for the first
};

enum class Order {
  ByNumber,  // every value is 0
  ByScore,   // the value is the BM25 score in thousandths
  ByShare,   // the same order; the value is the percentage of the best score
};

struct QueryPlan {
  std::vector<std::unique_ptr<PlannedTerm>> terms;
  Condition condition;
  std::vector<TermNumber> rankingTerms;
  Order order = Order::ByNumber;
  bool hasFreeText = false;
};

// Which of the matching documents are delivered.
struct Delivery {
  std::uint32_t mostDocuments = UINT32_MAX;
  double lowestValue = 0;
};

}  // namespace orn
