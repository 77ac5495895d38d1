// The scanner: turns the items of a search request into a query.
//
// Its lexer is in kovdqisd.cpp, its grammar in query_grammar.y, and the grammar's actions are in
// query_actions.cpp and term_actions.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "code/headers/search/query.h"
#include "search/parser/term_requests.h"
#include "search/parser/token_value.h"

namespace orn {

class KOVQueryInputScanner {
 public:
  static constexpr int kMaxParserDepth = 150;  // room for 139 nested subqueries
  static constexpr int kEndOfInput = -1;

  KOVQueryInputScanner(KOVQZEnvironment& environment, KOVQuery& query, KOVBuffer& input);

  // The index that a query without an index scope searches. The name ends at the first byte 0xFF;
  // one that is too long is error 116.
  void setIndexName(std::string_view name);
  void setCommandFlag(int flag) { conditions_.commandFlag = flag; }

  // Reads items from the input's cursor, up to the end of the command data or an item that is no
  // part of a query, and returns 0. Raises 116 for what the grammar doesn't allow, 425 when
  // subqueries nest too deeply, and the errors of the query's parts. The query then keeps what was
  // read up to there. A scanner parses once.
  int parse();

  // The rest is for the generated parser. First the lexer: a token number, or kEndOfInput.
  int nextToken(KOVSTYPE& value);

  // Then the actions. Each one takes over the texts and byte strings that it is given.
  void setDefaults(Ccsid ccsid, std::uint16_t language);
  void setThesaurusName(KOVVarChar* name);
  void setThesaurusDepth(std::uint16_t depth) { query_.setThesaurusDepth(depth); }

  void beginDocumentScope();
  void beginGroupScope();
  void addDocumentId(KOVVarChar* id);
  void addGroupId(KOVVarChar* id);
  void endScopeEntry();
  void keepAsTemplate() { templateEntry_ = std::move(entry_); }
  void nextIndex(KOVVarChar* name);
  void applyTemplate();
  void endIndexScope();

  void setLowestValue(double value);
  void setMostDocuments(std::uint16_t count);
  void requestRanking();
  void endConditions();

  void addOperator(std::uint8_t code) { query_.add(static_cast<KOVTokenType>(code)); }
  void startSubquery() { query_.startSubquery(); }
  void endSubquery() { query_.endSubquery(); }
  void beginCriterion(KOVTokenType type);
  void endArgument();
  void endCriterion();

  void beginSections(KOVVarChar* model) { beginSections(defaultCcsid_, model); }
  void beginSections(Ccsid ccsid, KOVVarChar* model);
  void addSection(KOVVarChar* name);

  void setTermCcsid(Ccsid ccsid);
  void setTermLanguage(std::uint16_t language);
  TermRequests& next() { return requests_; }
  void addPlainTerm(KOVString* text);
  void addBasicTerm(KOVString* text);
  void addSoundexTerm(KOVString* text);
  void addThesaurusTerm(KOVString* text, KOVString* secondText);
  void addFeaturesTerm(KOVString* text, std::uint8_t featureCode);
  void addPlainFreeText(KOVString* text);
  void addBasicFreeText(KOVString* text);
  void addThesaurusFreeText(KOVString* text, KOVString* secondText);
  void addFeaturesFreeText(KOVString* text, std::uint8_t featureCode);

 private:
  // Each reads the next item whole, fills the value, and returns `token`.
  int skipItem(int token);
  int processStringItem(int token, KOVSTYPE& value);
  int processOptionalStringItem(int token, KOVSTYPE& value);
  int processBytesItem(int token, KOVSTYPE& value);
  int processByteItem(int token, KOVSTYPE& value);
  int processUShortItem(int token, KOVSTYPE& value);

  KOVString takeText(KOVString* text);
  KOVThesaurusSearchTerm takeThesaurusTerm(KOVString* text, KOVString* secondText);
  void applyMasks(KOVSearchTerm& term) const;
  void finishTerm(KOVSearchTermBase& term);
  template <typename Term>
  void addTerm(Term&& term);
  void addFreeText(KOVSearchTermBase&& term);

  KOVQuery& query_;
  KOVBuffer& input_;
  PendingValues<KOVString> texts_;
  PendingValues<KOVVarChar> byteStrings_;

  Ccsid defaultCcsid_ = KOVString().get_CCSID();
  std::uint16_t defaultLanguage_ = KOVSearchTermBase::kDefaultLanguage;

  // For the next term only.
  Ccsid ccsid_ = defaultCcsid_;
  std::uint16_t language_ = defaultLanguage_;
  TermRequests requests_;

  KOVIndexID index_;
  std::unique_ptr<KOVScopeEntryBase> entry_;
  std::unique_ptr<KOVScopeEntryBase> templateEntry_;
  KOVProcessingConditions conditions_;

  std::unique_ptr<KOVQueryCriterionBase> criterion_;
  KOVRXSearchArgument argument_;
  KOVRefCountLink<KOVSectionNames> pendingSections_;
};

}  // namespace orn
