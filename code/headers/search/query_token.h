// The tokens of a query, and the visitor through which an index module reads them.
//
// The parser delivers only sequences of this shape, nested at most 139 deep but of any length:
//
//   query     (item [free text] | free text) { operator item [free text] }
//   item      criterion | StartSubquery item { operator item } EndSubquery
//
// Operators have no precedence: they apply from left to right. No operator stands before a free
// text, and a query may have several: "free text, operator, criterion, free text" is one.
#pragma once

#include <memory>
#include <vector>

#include "code/headers/admin/index_types.h"
#include "code/headers/search/token_type.h"

namespace orn {

class KOVBracketToken;
class KOVFreeTextArgument;
class KOVNegatedQueryCriterion;
class KOVOperatorToken;
class KOVProximityQueryCriterion;
class KOVQueryCriterion;

// The results mean what the visitor wants them to: accept only hands them back.
class KOVQueryTokenVisitor {
 public:
  virtual ~KOVQueryTokenVisitor() = default;

  virtual int visit(const KOVBracketToken& token) = 0;
  virtual int visit(const KOVOperatorToken& token) = 0;
  virtual int visit(const KOVQueryCriterion& token) = 0;
  virtual int visit(const KOVNegatedQueryCriterion& token) = 0;
  virtual int visit(const KOVProximityQueryCriterion& token) = 0;
  virtual int visit(const KOVFreeTextArgument& token) = 0;
};

class KOVQueryToken {
 public:
  virtual ~KOVQueryToken() = default;

  virtual KOVTokenType tokenType() const = 0;
  virtual int accept(KOVQueryTokenVisitor& visitor) const = 0;

  // Raises unless indexes of this type can answer the token. `documentModel` says whether all of
  // them have a document model. See KOVNegatedQueryCriterion for why this is not const.
  virtual void complies2(KOVIndexType /*type*/, bool /*documentModel*/) {}
};

using KOVQueryTokens = std::vector<std::unique_ptr<KOVQueryToken>>;

class KOVBracketToken final : public KOVQueryToken {
 public:
  // StartSubquery or EndSubquery.
  explicit KOVBracketToken(KOVTokenType type) : type_(type) {}

  KOVTokenType tokenType() const override { return type_; }
  int accept(KOVQueryTokenVisitor& visitor) const override { return visitor.visit(*this); }

 private:
  KOVTokenType type_;
};

class KOVOperatorToken final : public KOVQueryToken {
 public:
  // And or Or.
  explicit KOVOperatorToken(KOVTokenType type) : type_(type) {}

  KOVTokenType tokenType() const override { return type_; }
  int accept(KOVQueryTokenVisitor& visitor) const override { return visitor.visit(*this); }

 private:
  KOVTokenType type_;
};

}  // namespace orn
