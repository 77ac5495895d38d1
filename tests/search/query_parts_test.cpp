// Terms, criteria and scope: their checks against the index types, and their copies.
#include <array>

#include "tests/search/query_fixture.h"

namespace orn::test {
namespace {

// Parses small queries or builds terms, criteria and scopes by hand, then compares them with
// expected text, bytes or error numbers. Parsed tokens go through complies2, which either raises
// an error or may rewrite the token. Both outcomes become one string, so a table can hold them
// side by side. The tests on masks, criteria and scope need no environment and start from the two
// small builders for terms and arguments.
class QueryParts : public QueryFixture {
 protected:
  // The error of the check, or else the query as the check leaves it.
  std::string checked(const std::string& items, KOVIndexType type, bool documentModel) {
    const auto query = parse(items);
    return outcomeOf([&] {
      // The check may change a token in place, so the text is taken only after the whole query has
      // passed. The first token that raises decides the outcome.
      for (const auto& token : query->tokens()) token->complies2(type, documentModel);
      return textOf(query->tokens());
    });
  }
};

// The CCSID set here is the one that textOf treats as usual, so such a term prints as its bare
// text, as in "[a]".
KOVSearchTerm term(const char* text) {
  KOVSearchTerm made{KOVString(text)};
  made.setCcsid(kSystemCcsid);
  return made;
}

KOVSearchArgument argumentOf(const KOVSearchTerm& only) {
  KOVSearchArgument argument;
  argument.add(only);
  return argument;
}

TEST_F(QueryParts, EachIndexTypeAcceptsItsOwnQualifiers) {
  // A 0 means that the check passes, and an empty list of errors stands for seven zeros. The two
  // rows for "restricted" differ in language alone: types 5 and 6 refuse it with 444 in 6011 and
  // take it in 11438.
  const struct {
    const char* qualifiers;
    std::array<int, 7> errors;  // for the types 1 to 7
    int language = 6011;
  } cases[] = {
      {"", {}},
      {"basic", {}},
      {"thes", {}},
      {"kind=7", {}},
      {"any=* level=16", {}},
      {"kind=1", {0, 0, 432, 0, 0, 0, 0}},
      {"kind=3", {431, 0, 0, 0, 0, 0, 0}},
      {"inflect", {439, 439, 439, 439, 439, 439, 0}},
      {"tflag", {431, 0, 431, 431, 431, 431, 431}},
      {"separator", {0, 0, 0, 0, 437, 437, 0}},
      {"feature=1", {0, 0, 0, 0, 437, 437, 0}},
      {"subt", {0, 0, 0, 0, 439, 439, 0}},
      {"subt kind=8", {0, 0, 0, 0, 437, 437, 0}},
      {"soundex", {0, 0, 0, 0, 439, 439, 0}},
      {"level=8", {436, 436, 436, 436, 0, 0, 436}},
      {"one=? level=8", {436, 436, 436, 436, 438, 438, 436}},
      {"any=* level=8 restricted", {436, 436, 436, 436, 444, 444, 436}},
      {"restricted", {444, 444, 444, 444, 444, 444, 444}},
      {"restricted", {444, 444, 444, 444, 0, 0, 444}, 11438},
      {"estem", {439, 439, 439, 439, 0, 0, 439}},
      {"csens", {439, 439, 439, 439, 439, 0, 439}},
  };
  for (const auto& c : cases) {
    // The second term carries no qualifier, so an error comes from the first. The row is parsed
    // once and the same token is checked for the seven types in turn, so a check must leave it fit
    // for the next.
    const auto query = parse("ccsid=100 lang=" + std::to_string(c.language) + " arg{ text=a " +
                             c.qualifiers + " text=b }");
    std::array<int, 7> errors{};
    for (KOVIndexType type = 1; type <= 7; ++type) {
      errors[type - 1] = errorOf([&] { query->tokens().front()->complies2(type, false); });
    }
    EXPECT_EQ(errors, c.errors) << c.qualifiers;
  }
}

TEST_F(QueryParts, ChecksNameTheFeatureAndMindTheDocumentModel) {
  const std::string sections = "model=m sections{ section=s } ";
  // Some rows hold two faults, which pins the order of the checks. With sections but no document
  // model, csens on type 1 gives 446 rather than 439, while free text on type 6 gives 439 rather
  // than 446.
  const struct {
    std::string expression;
    KOVIndexType type;
    bool documentModel;
    const char* outcome;
  } cases[] = {
      {"arg{ inflect text=a }", 4, false, "439 INFLECT"},
      {"arg{ estem text=a }", 1, false, "439 ESTEM,KOV_LING"},
      {"arg{ csens estem text=a }", 2, false, "439 ESTEM,KOV_DUAL"},
      {"arg{ estem text=a }", 7, false, "439 ESTEM,"},
      {"not arg{ csens text=a }", 3, false, "439 CSENS,KOV_PREC"},
      {"document{ arg{ text=a } arg{ csens text=b } }", 4, false, "439 CSENS,KOV_CFT"},
      {"arg{ csens text=a }", 5, false, "439 CSENS,KOV_VRD"},
      {"arg{ subt text=a }", 6, false, "439 SUBT,KOV_VRDC"},
      {"arg{ soundex text=a }", 6, false, "439 SOUND,KOV_VRD"},
      {"free{ inflect words=a }", 1, false, "439 INFLECT"},
      {sections + "free{ words=a }", 6, false, "439 FREETEXT,KOV_VRD"},
      {sections + "free{ words=a }", 1, false, "446"},
      {sections + "arg{ csens text=a }", 1, false, "446"},
      {sections + "not arg{ text=a }", 1, false, "446"},
      {sections + "document{ arg{ text=a } arg{ text=b } }", 1, false, "446"},
      {sections + "arg{ text=a }", 1, true, "[a]@m.s"},
      {sections + "not arg{ text=a text=b }", 1, true, "NOT[a|b]@~m.s"},
      {sections + "not arg{ text=a text=b }", 5, true, "NOT[~a&~b]@m.s"},
      {"not arg{ text=a text=b }", 1, true, "NOT[~a&~b]"},
  };
  // A negated argument is rewritten by De Morgan's law, so not (a or b) becomes "~a&~b". Under
  // sections on type 1 the terms stay as they were and the section names take the negation
  // instead, shown as "@~".
  for (const auto& c : cases) {
    EXPECT_EQ(checked(kAttributes + c.expression, c.type, c.documentModel), c.outcome)
        << c.expression;
  }
}

TEST(Masks, MustDifferAndConvertToCodes) {
  KOVSearchTerm masked = term("ab?c*sm");
  // No mask character is set yet, so the conversion must leave '?' and '*' as ordinary text.
  masked.convertMasks();
  EXPECT_EQ(masked.text().view(), "ab?c*sm");

  masked.masks().setSingleCharMask('?');
  // A refused setter must leave the mask unset, not half changed, which the next line checks.
  EXPECT_RAISES(masked.masks().setMultipleCharMask('?'), 433);
  EXPECT_FALSE(masked.masks().hasMultipleCharMask());
  masked.masks().setMultipleCharMask('*');
  EXPECT_RAISES(masked.masks().setSingleCharMask('*'), 433);

  // The conversion replaces the characters in the text by 01 and 02, and the masks must then name
  // these codes, or a reader would still look for '?' and '*'.
  masked.convertMasks();
  EXPECT_EQ(copyOf(asBytes(masked.text().view())), hex("'ab' 01 'c' 02 'sm'"));
  EXPECT_EQ(masked.masks().singleCharMask(), '\x01');
  EXPECT_EQ(masked.masks().multipleCharMask(), '\x02');
}

TEST(Criteria, TakeOneArgumentAndNoNegatedTerm) {
  KOVSearchArgument plain = argumentOf(term("a"));
  KOVSearchTerm negatedTerm = term("b");
  negatedTerm.setNeg();
  KOVSearchArgument negated = argumentOf(negatedTerm);

  KOVQueryCriterion criterion;
  EXPECT_RAISES(criterion.add(negated), 451);
  criterion.add(plain);
  EXPECT_RAISES(criterion.add(plain), 451);

  KOVNegatedQueryCriterion negation;
  negation.add(plain);
  EXPECT_RAISES(negation.add(plain), 452);
  // The same argument was given to another criterion before, so negating it here must not mark the
  // caller's own terms.
  EXPECT_FALSE(plain.terms().front()->qualifier().negated);

  negated.clear();
  EXPECT_FALSE(negated.hasNegatedTerm());
}

TEST(Criteria, CopiesShareTheSectionNamesAndAssignmentLeavesThem) {
  KOVSearchArgument first = argumentOf(term("a"));
  KOVSearchArgument second = argumentOf(term("b"));
  KOVQueryTokens tokens;
  {
    // The names and criteria go out of scope before the tokens are printed, so the copies must
    // keep the names alive by themselves.
    const KOVRefCountLink<KOVSectionNames> names = std::make_unique<KOVSectionNames>(850, "chap");
    names->add("1");
    KOVQueryCriterion limited;
    limited.add(first);
    limited.setSectionNames(names.get());
    KOVQueryCriterion other;
    other.add(second);
    // Assignment replaces the argument b by a but brings no section names along, hence the bare
    // "[a]" in the middle. The copy constructor does carry them, and so does the assignment of a
    // free text argument below.
    other = limited;
    KOVFreeTextArgument limitedText(term("c"));
    limitedText.setSectionNames(names.get());
    KOVFreeTextArgument otherText(term("d"));
    otherText = limitedText;

    tokens.push_back(std::make_unique<KOVQueryCriterion>(limited));
    tokens.push_back(std::make_unique<KOVQueryCriterion>(other));
    tokens.push_back(std::make_unique<KOVFreeTextArgument>(otherText));
  }
  EXPECT_EQ(textOf(tokens), "[a]@chap.1 [a] FREE[c]@chap.1");
}

TEST(Scope, PacksItsIdsAndAppendsOnAssignment) {
  KOVDocIDScopeEntry documents(KOVIndexID("A"));
  EXPECT_TRUE(documents.getIdList().empty());
  documents.addDocID("AB");
  documents.addDocID(KOVVarChar("XYZ"));
  // The length byte counts itself, the marker and the id, so "AB" gives 1 + 1 + 2 = 4.
  EXPECT_EQ(documents.getIdList(), hex("04 'QAB' 05 'QXYZ'"));
  EXPECT_EQ(documents.idListSize(), 13U);
  KOVDocGroupIDScopeEntry groups(KOVIndexID("B"));
  groups.addDocGroupID("G");
  EXPECT_EQ(groups.getIdList(), hex("03 'PG'"));

  KOVSearchScope scope;
  scope.add(documents);
  {
    KOVSearchScope other;
    other.add(groups);
    // Assignment adds the group entry behind the entry for A instead of replacing it. The source
    // is gone before the text is read, so the entries must not depend on it.
    scope = other;
  }
  // Assigning a scope to itself must not append, or A and B would be listed twice.
  scope = std::as_const(scope);
  EXPECT_EQ(textOf(scope), "A:Q(AB,XYZ) B:P(G)");
}

}  // namespace
}  // namespace orn::test
