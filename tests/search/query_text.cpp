// Writes tokens and scopes out as text, through the same getters that an index module uses.
#include "tests/search/query_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace orn::test {
namespace {

using Words = std::vector<std::string>;

// Turns query tokens and search scopes into one line of text. The printer visits the tokens in
// order and gathers one word for each, an argument prints its terms, and a term adds notes on what
// departs from the usual values. The expectations on CCSIDs along the way record a test failure
// but let the text be finished.
std::string joined(const Words& words, const char* separator) {
  std::string text;
  // The first word is told by its address, not its content, so repeated words such as "b", "b"
  // still get a separator between them.
  for (const std::string& word : words) text += (&word == &words.front() ? "" : separator) + word;
  return text;
}

// The kind selects the class to cast to. A cast to a reference throws if the two disagree, so a
// wrong kind fails the test instead of printing nonsense.
Words classOf(const KOVSearchTermBase& term) {
  switch (term.kind()) {
    case TermKind::Basic:
      return {"basic"};
    case TermKind::Soundex:
      return {"soundex"};
    case TermKind::Features:
      return {"feature=" +
              std::to_string(dynamic_cast<const KOVFeaturesSearchTerm&>(term).featureCode())};
    case TermKind::Thesaurus: {
      const auto& second = dynamic_cast<const KOVThesaurusSearchTerm&>(term).secondText();
      // A thesaurus term may have no second text and then prints as plain "thes".
      if (!second) return {"thes"};
      EXPECT_EQ(second->get_CCSID(), term.ccsid());
      return {"thes=" + std::string(second->view())};
    }
    case TermKind::Plain:
      break;
  }
  // The other kinds have returned by now, so masks are read from plain terms alone.
  const KOVMaskedSrchTermQualifier& masks = dynamic_cast<const KOVSearchTerm&>(term).masks();
  Words words;
  if (masks.hasSingleCharMask()) words.push_back(std::string("one=") + masks.singleCharMask());
  if (masks.hasMultipleCharMask()) words.push_back(std::string("any=") + masks.multipleCharMask());
  return words;
}

std::string textOf(const KOVSearchTermBase& term) {
  EXPECT_EQ(term.text().get_CCSID(), term.ccsid());
  Words notes = classOf(term);
  // A value equal to the usual one is left out: level 16 prints nothing, level 8 prints "level=8".
  const auto number = [&](const char* name, int value, int usual) {
    if (value != usual) notes.push_back(name + std::to_string(value));
  };
  const auto flag = [&](const char* name, bool value) {
    if (value) notes.push_back(name);
  };
  const KOVSearchTermQualifier& qualifier = term.qualifier();
  number("ccsid=", term.ccsid(), 100);
  number("lang=", term.language(), 6011);
  number("kind=", static_cast<int>(qualifier.kind), 5);
  number("level=", qualifier.level, 16);
  flag("subt", qualifier.subt);
  flag("S", qualifier.separator.kind() == 'S');
  flag("T", qualifier.tFlag);
  flag("restricted", qualifier.restricted);
  flag("csens", qualifier.csens);
  flag("estem", qualifier.estem);

  // The negation goes before the text and the notes behind it in the order of the calls above, as
  // in "~a<level=8 csens>".
  const std::string text = (qualifier.negated ? "~" : "") + std::string(term.text().view());
  return notes.empty() ? text : text + "<" + joined(notes, " ") + ">";
}

std::string textOf(const KOVSearchArgument& argument) {
  Words terms;
  for (const auto& term : argument.terms()) terms.push_back(textOf(*term));
  // An operator other than And prints as "|".
  return "[" + joined(terms, argument.getOperator() == KOVTokenType::And ? "&" : "|") + "]";
}

std::string textOf(const KOVSectionNames* names) {
  // Null stands for a query part without section names, so callers can append the result
  // unconditionally.
  if (!names) return "";
  Words words;
  for (const KOVString& name : names->fullNames()) words.emplace_back(name.view());
  return (names->isNegated() ? "@~" : "@") + joined(words, ",");
}

// Each token's accept picks the overload for its class, so the words end up in the order of the
// query.
class TokenPrinter : public KOVQueryTokenVisitor {
 public:
  int visit(const KOVBracketToken& token) override {
    return print(token.tokenType() == KOVTokenType::StartSubquery ? "(" : ")");
  }
  int visit(const KOVOperatorToken& token) override {
    return print(token.tokenType() == KOVTokenType::And ? "AND" : "OR");
  }
  int visit(const KOVQueryCriterion& token) override {
    return print(textOf(*token.argument()) + textOf(token.sectionNames()));
  }
  int visit(const KOVNegatedQueryCriterion& token) override {
    return print("NOT" + textOf(*token.argument()) + textOf(token.sectionNames()));
  }
  int visit(const KOVProximityQueryCriterion& token) override {
    // The token type is printed as its number, and the arguments follow without a separator, as in
    // "[a][b]".
    std::string text = "NEAR" + std::to_string(static_cast<int>(token.tokenType()));
    for (const KOVSearchArgument& argument : token.arguments()) text += textOf(argument);
    return print(text + textOf(token.sectionNames()));
  }
  int visit(const KOVFreeTextArgument& token) override {
    return print("FREE[" + textOf(token.term()) + "]" + textOf(token.sectionNames()));
  }

  Words words;

 private:
  int print(const std::string& word) {
    words.push_back(word);
    return 0;
  }
};

}  // namespace

std::string textOf(const KOVQueryTokens& tokens) {
  TokenPrinter printer;
  for (const auto& token : tokens) token->accept(printer);
  return joined(printer.words, " ");
}

std::string textOf(const KOVSearchScope& scope) {
  Words entries;
  // The marker tells document ids from group ids, as in "A:Q(AB,XYZ)" against "B:P(G)".
  for (const auto& entry : scope.entries()) {
    entries.push_back(entry->index().str() + ":" + entry->marker() + "(" +
                      joined(entry->ids(), ",") + ")");
  }
  return joined(entries, " ");
}

}  // namespace orn::test
