// The query grammar: what it accepts, what it makes of that, and what it refuses.
#include <random>

#include "tests/search/query_fixture.h"

namespace orn::test {
namespace {

// One row of a table of cases. The items are in the notation of the fixture: words for whole
// items, and # for raw bytes in hex.
struct Case {
  std::string items;
  std::string outcome;  // the query as text, or the error
};

class Parser : public QueryFixture {
 protected:
  // Puts the common attributes in front, so that a row holds only the expression, and gives the
  // tokens as text or, on failure, the error.
  std::string tokensOf(const std::string& expression) {
    return outcomeOf([&] { return textOf(parse(kAttributes + expression)->tokens()); });
  }
};

// Gives an empty string for a count of 0 or less.
std::string repeated(const std::string& words, int count) {
  std::string text;
  while (count-- > 0) text += words;
  return text;
}

// In the outcomes, brackets hold the terms of one arg, joined by | or, under NOT, negated one by
// one and joined by &. NEAR2, NEAR3 and NEAR4 come from document, paragraph and sentence; a single
// arg or a not inside is refused. Names after @ are sections and belong to the next criterion
// only, so an arg after OR has none. Free text may come first or directly after an arg, but not
// after and, after other free text or inside a sub.
TEST_F(Parser, ReadsExpressions) {
  // A raw item is a two-byte length that counts itself, a type byte and a two-byte code:
  // #00070082C1FFFF has 7 bytes, 5 of header and 2 of body. Kinds 1, 2, 3, 7 and 8 come out as 0
  // to 4. Features 1 and 6 come out as 102 and 107, while 0 and 7 are refused. What stands before
  // a text holds for that text only, so the next one starts without it. In code page 850 the bytes
  // 82 and 81 are é and ü.
  const Case cases[] = {
      {"arg{ text=a }", "[a]"},
      {"arg{ text=a text=b_c } and arg{ text=d } or arg{ text=e }", "[a|b c] AND [d] OR [e]"},
      {"not arg{ text=a text=b }", "NOT[~a&~b]"},
      {"sub{ arg{ text=a } or sub{ not arg{ text=b } } }", "( [a] OR ( NOT[~b] ) )"},
      {"document{ arg{ text=a } arg{ text=b text=c } arg{ text=d } }", "NEAR2[a][b|c][d]"},
      {"paragraph{ arg{ text=a } arg{ text=b } }", "NEAR3[a][b]"},
      {"sentence{ arg{ text=a } arg{ text=b } }", "NEAR4[a][b]"},
      {"arg{ text=a #000500C8C1", "[a]"},  // any type but the start ends a group
      {"arg{ text=a } #00070082C1FFFF arg{ text=b }", "[a] AND [b]"},  // a flag's body is skipped
      {"", "116"},
      {"arg{ }", "116"},
      {"arg{ text=a", "116"},
      {"arg{ text=a } arg{ text=b }", "116"},
      {"arg{ text=a } and", "116"},
      {"not sub{ arg{ text=a } }", "116"},
      {"sub{ }", "116"},
      {"sentence{ arg{ text=a } }", "116"},
      {"sentence{ arg{ text=a } not arg{ text=b } }", "116"},
      {"not arg{ separator text=a }", "452"},

      // Free text
      {"free{ words=a_b }", "FREE[a b]"},
      {"arg{ text=a } free{ words=b } or arg{ text=c }", "[a] FREE[b] OR [c]"},
      {"free{ words=a } and arg{ text=b } free{ words=c }", "FREE[a] AND [b] FREE[c]"},
      {"free{ inflect basic words=a }", "FREE[a<basic kind=6>]"},
      {"free{ thes=x words=a }", "FREE[a<thes=x>]"},
      {"free{ feature=1 words=a }", "FREE[a<feature=102>]"},
      {"free{ inflect feature=1 words=a }", "116"},
      {"free{ soundex words=a }", "116"},
      {"free{ words= }", "116"},
      {"arg{ text=a } and free{ words=b }", "116"},
      {"free{ words=a } free{ words=b }", "116"},
      {"sub{ arg{ text=a } free{ words=b } }", "116"},

      // Section names
      {"model=A sections{ section=x section=y } arg{ text=a } or arg{ text=b }",
       "[a]@A.x,A.y OR [b]"},
      {"model=A sections{ section=x } model=B sections{ section=y } not arg{ text=a }",
       "NOT[~a]@A.x,B.y"},
      {"ccsid=850 model=\x82 sections{ section=\x81 } sentence{ arg{ text=a } arg{ text=b } }",
       "NEAR4[a][b]@é.ü"},
      {"arg{ text=a } model=A sections{ section=x } free{ words=b } or arg{ text=c }",
       "[a] FREE[b]@A.x OR [c]"},
      {"model=A sections{ } arg{ text=a }", "116"},
      {"model=A sections{ section=x } sub{ arg{ text=a } }", "116"},

      // Classes of term
      {"arg{ basic text=a soundex text=b thes text=c thes=x text=d }",
       "[a<basic>|b<soundex>|c<thes>|d<thes=x>]"},
      {"arg{ feature=6 kind=3 text=a }", "[a<feature=107 kind=1 S>]"},
      {"arg{ one=? any=* text=a one=?! text=b any=* csens text=c text=d }",
       "[a<one=? any=*>|b<one=?>|c<any=* csens>|d]"},
      {"arg{ one=? any=? text=a }", "991 Same character used for RCM CSM,?"},
      {"arg{ any=* one=? text=a }", "116"},
      {"arg{ any=* soundex text=a }", "116"},
      {"arg{ text= }", "116"},
      {"arg{ thes=x }", "116"},

      // Qualifiers
      {"arg{ kind=1 text=a kind=2 text=b kind=3 text=c kind=7 text=d kind=8 text=e text=f }",
       "[a<kind=0>|b<kind=1 S>|c<kind=2>|d<kind=3>|e<kind=4 S>|f]"},
      {"arg{ inflect text=a inflect kind=3 text=b }", "[a<kind=6>|b<kind=2>]"},
      {"arg{ subt text=a subt kind=1 text=b basic subt text=c }",
       "[a<subt>|b<kind=0 subt>|c<basic>]"},
      {"arg{ inflect tflag text=a separator text=b separator tflag text=c }",
       "[a<kind=2 T>|b<S>|c<kind=2 S T>]"},
      {"arg{ level=1 text=a level=2 csens text=b level=3 restricted text=c }",
       "[a<level=1>|b<level=2 csens>|c<level=3 restricted>]"},
      {"arg{ level=4 restricted csens text=a restricted text=b restricted csens text=c }",
       "[a<level=4 restricted csens>|b<restricted>|c<restricted csens>]"},
      {"arg{ restricted estem text=a restricted csens estem text=b }",
       "[a<restricted estem>|b<restricted csens estem>]"},
      {"arg{ csens estem text=a estem text=b text=c }", "[a<csens estem>|b<estem>|c]"},
      {"arg{ kind=1 level=1 text=a }", "116"},
      {"arg{ level=1 restricted estem text=a }", "116"},

      // Items that are wrong in themselves
      {"arg{ kind=3 text=a kind=4 text=b }", "116"},
      {"arg{ feature=0 text=a }", "116"},
      {"arg{ feature=7 text=a }", "116"},
      {"arg{ kind text=a }", "116"},
      {"arg{ level text=a }", "116"},
      {"arg{ one text=a }", "116"},
      {"arg{ lang text=a }", "116"},
      {"arg{ text=a #000000C8C5", "116"},  // shorter than its header
      {"arg{ text=a #000900C8C5", "116"},  // longer than the request
      {"arg{ text=a } #0005", "116"},
  };
  // The items are printed on a mismatch, since the rows have no names.
  for (const Case& c : cases) EXPECT_EQ(tokensOf(c.items), c.outcome) << c.items;
}

// In the outcomes, Q lists documents and P lists groups; Q() stands for a scope without either.
TEST_F(Parser, ReadsScopes) {
  // 253 bytes is the longest id accepted; the rows that put one more x in front are refused, for
  // documents and groups alike.
  const std::string longestId(253, 'x');
  // A scope given ahead of the indexes applies to each of them, and an index may then have none of
  // its own. An index name has at most 8 bytes, and FF bytes at its end are cut, so IDX1 with four
  // of them is read as IDX1. Conditions such as most=1 stand before docs but after indexes.
  const Case cases[] = {
      {"", "DOCS:Q()"},
      {"most=1 docs{ doc=a doc=b }", "DOCS:Q(a,b)"},
      {"docs{ group=g group=h }", "DOCS:P(g,h)"},
      {"docs{ doc=" + longestId + " }", "DOCS:Q(" + longestId + ")"},
      {"indexes{ index{ name=A } index{ name=B group=g } index{ name=C doc=d } } most=1",
       "A:Q() B:P(g) C:Q(d)"},
      {"indexes{ doc=d index{ name=A } index{ name=B } }", "A:Q(d) B:Q(d)"},
      {"indexes{ group=g group=h index{ name=A } }", "A:P(g,h)"},
      {"indexes{ index{ name=IDX1\xFF\xFF\xFF\xFF } index{ name=12345678 } }",
       "IDX1:Q() 12345678:Q()"},
      {"indexes{ index{ name=123456789 } }", "116"},
      {"docs{ doc=x" + longestId + " }", "116"},
      {"docs{ group=x" + longestId + " }", "116"},
      {"docs{ }", "116"},
      {"docs{ doc=a group=g }", "116"},
      {"docs{ doc=a } most=1", "116"},
      {"indexes{ }", "116"},
      {"indexes{ doc=d index{ name=A doc=e } }", "116"},
      {"indexes{ index{ name=A } } docs{ doc=a }", "116"},
  };
  for (const Case& c : cases) {
    // The arg completes the query, so that a 116 comes from the scope and not from a missing
    // expression.
    const std::string items = c.items + kAttributes + "arg{ text=a }";
    EXPECT_EQ(outcomeOf([&] { return textOf(parse(items)->scope()); }), c.outcome) << c.items;
  }
}

TEST_F(Parser, ReadsConditionsAndAttributes) {
  // Without conditions the defaults stay and there is no thesaurus. The content is 1 for args
  // alone, 2 for free text alone and 3 for both together.
  const auto plain = parse(kAttributes + "arg{ text=a }");
  EXPECT_FALSE(plain->conditions().given);
  EXPECT_EQ(plain->conditions().commandFlag, 0);
  EXPECT_EQ(plain->thesaurus(), nullptr);
  EXPECT_EQ(plain->queryType().content, 1);

  const auto full = parse("lowest=300 most=10 ranked thesname=law.txt depth=3" + kAttributes +
                          "free{ words=a } and arg{ text=b }");
  const KOVProcessingConditions& conditions = full->conditions();
  EXPECT_EQ(conditions.lowestValue, 300.0);
  EXPECT_EQ(conditions.mostDocuments, 10U);
  EXPECT_TRUE(conditions.ranking && conditions.deliverDocuments && conditions.given);
  EXPECT_EQ(conditions.commandFlag, 1);
  // The extension is dropped from the name: law.txt becomes law.
  EXPECT_EQ(full->thesaurus()->fileName().text(), "law");
  EXPECT_EQ(full->thesaurus()->depth(), 3);
  EXPECT_EQ(full->queryType().content, 3);

  // No depth is given, so it is 1, and without ranked the ranking stays off although there is a
  // condition.
  const auto named = parse("most=1 thesname=law" + kAttributes + "free{ words=a }");
  EXPECT_FALSE(named->conditions().ranking);
  EXPECT_EQ(named->thesaurus()->depth(), 1);
  EXPECT_EQ(named->queryType().content, 2);

  // The first two heads have valid items in the wrong order: ranked has to follow lowest, and
  // depth has to follow thesname. The last two give only one of code page and language.
  for (const std::string& head :
       {"ranked lowest=1" + kAttributes, "depth=1 thesname=x" + kAttributes,
        std::string("ccsid=100"), std::string("lang=6011")}) {
    EXPECT_RAISES(parse(head + " arg{ text=a }"), 116) << head;
  }
}

TEST_F(Parser, GivesATermItsOwnCodePageAndLanguageAndSaysSo) {
  // Has to start before the parse, because the parser prints while it reads.
  testing::internal::CaptureStdout();
  // The code page and language inside the arg belong to the next text alone, so b goes back to the
  // 819 and 7 of the query. Only the values of the term itself are printed.
  const auto query = parse("ccsid=819 lang=7 arg{ ccsid=37 lang=8 thes=x text=a text=b }");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " CCSID =  37 \n LANG = 8 \n");
  EXPECT_EQ(textOf(query->tokens()), "[a<thes=x ccsid=37 lang=8>|b<ccsid=819 lang=7>]");
}

TEST_F(Parser, LimitsNestingButNotLength) {
  const auto nested = [](int depth) {
    return kAttributes + repeated("sub{ ", depth) + "arg{ text=a }" + repeated(" }", depth);
  };
  // 139 opening and 139 closing brackets around one arg make 279 tokens. One level more raises
  // 425.
  EXPECT_EQ(parse(nested(139))->tokens().size(), 279U);
  EXPECT_RAISES(parse(nested(140)), 425);
  // Without nesting the length does not matter here: 1001 args and 1000 ORs make 2001 tokens.
  EXPECT_EQ(
      parse(kAttributes + "arg{ text=a }" + repeated(" or arg{ text=a }", 1000))->tokens().size(),
      2001U);
}

TEST_F(Parser, TakesTheEndOfTheCommandDataAndLeavesAnUnknownItem) {
  const std::string query = kAttributes + "arg{ text=a } ";
  // The parser consumes the item that ends the command data, so the next one to read is the and
  // behind it. The buffer is kept here to see where the parser stopped.
  KOVNormalBuffer ended(queryItems(query + "#000507D7C5 and"));
  parse(ended);
  EXPECT_EQ(ended.peek().codePoint, Item::And);

  KOVNormalBuffer interrupted(queryItems(query + "#000500F9C1 and"));
  parse(interrupted);
  // The unknown item ends the query but is not consumed: its 5 bytes and the 5 of the and are
  // still there.
  EXPECT_EQ(interrupted.remainingLength(), 10U);
}

// Under the address sanitizer this also shows that no token value is left behind.
TEST_F(Parser, SurvivesEveryCutAndRandomDamage) {
  // Combines scope, conditions, thesaurus, sections, proximity, a subquery and free text, so that
  // cuts and damage reach many parts of the grammar.
  const Bytes whole = queryItems(
      "indexes{ doc=a_rather_long_document_id index{ name=A } } most=5 thesname=x depth=2" +
      kAttributes +
      "model=m sections{ section=s } sentence{ arg{ thes=x csens text=a } "
      "arg{ one=? text=b } } and sub{ not arg{ kind=1 text=c } } free{ thes=y words=d }");
  // Each call reads from a fresh buffer and gives the error code, with 0 for success.
  const auto errorFor = [&](ByteView items) {
    KOVNormalBuffer input(items);
    return errorOf([&] { parse(input); });
  };
  int accepted = 0;
  // Takes every prefix, from the empty one to the whole request. A cut either falls where the
  // query happens to be complete or has to give 116, whatever item it goes through.
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    const int error = errorFor(ByteView(whole).first(length));
    EXPECT_TRUE(error == 0 || error == 116) << length;
    accepted += error == 0;
  }
  EXPECT_EQ(accepted, 3);  // after the proximity criterion, the subquery and the free text

  // The fixed seed makes every run damage the same bytes in the same way.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    Bytes damaged = whole;
    // Only the low eight bits are stored, and they may happen to equal the old byte.
    damaged[random() % damaged.size()] = random();
    // The code is not checked, since a damaged request may still be valid or may fail in other
    // ways than with 116. What counts is that the parser comes back.
    errorFor(damaged);
  }
}

}  // namespace
}  // namespace orn::test
