// The query lexer: one token for each item of the request.
#include "platform/services/buffer.h"
#include "platform/services/errors.h"
#include "query_grammar.h"
#include "search/parser/query_scanner.h"

namespace orn {
namespace {

// Feeds the generated parser: parse() runs it on this scanner, and nextToken() answers its calls
// by peeking at the item under the cursor, choosing a token from the item's code point and letting
// a helper read the item whole. The payload travels in a KOVSTYPE, numbers and bytes by value,
// texts and byte strings as pointers into texts_ and byteStrings_, which own them until an action
// takes them. Malformed payloads and unknown codes leave as exceptions, not as tokens.
constexpr char kIndexNamePadding = '\xFF';
constexpr int kStackExhausted = 2;  // a result of the generated parser

// The request's codes have gaps, so they are mapped one by one instead of being cast: 7 gives
// Kind3, while 0, 4 to 6 and anything above 8 raise BadRequest.
MatchKind matchKindOf(std::uint8_t code) {
  switch (code) {
    case 1:
      return MatchKind::Stem;
    case 2:
      return MatchKind::Feature;
    case 3:
      return MatchKind::Exact;
    case 7:
      return MatchKind::Kind3;
    case 8:
      return MatchKind::Kind4;
    default:
      raise(Error::BadRequest);
  }
}

// The range check comes before the shift, so 1 becomes 102, 6 becomes 107, and no result can
// overflow the byte.
std::uint8_t featureCodeOf(std::uint8_t code) {
  constexpr int kFeatureCount = 6;
  constexpr int kFirstFeatureCode = 102;
  if (code < 1 || code > kFeatureCount) raise(Error::BadRequest);
  return kFirstFeatureCode + code - 1;
}

}  // namespace

KOVQueryInputScanner::KOVQueryInputScanner(KOVQZEnvironment&, KOVQuery& query, KOVBuffer& input)
    : query_(query), input_(input) {}

void KOVQueryInputScanner::setIndexName(std::string_view name) {
  // Without a padding byte, find() returns npos and substr() keeps the whole name. A name that
  // starts with the padding comes out empty.
  index_ = KOVIndexID::fromRequest(name.substr(0, name.find(kIndexNamePadding)));
}

int KOVQueryInputScanner::parse() {
  const int result = ornQueryparse(*this);
  // Failures leave as exceptions, so 0 is the one value that a caller can receive.
  if (result != 0) raise(result == kStackExhausted ? Error::QueryTooDeep : Error::BadRequest);
  return 0;
}

int KOVQueryInputScanner::nextToken(KOVSTYPE& value) {
  if (input_.atEnd()) return kEndOfInput;
  // Peeking leaves the cursor in front of the item, so the branch chosen below can still read it
  // from its header on.
  const KOVDsItemHdr header = input_.peek();

  // A group's start and end share one code point and differ in the header's type alone. Any type
  // other than GroupStart gives the end token.
  const auto group = [&](int begin, int end) {
    return skipItem(header.type == ItemType::GroupStart ? begin : end);
  };
  // And and Or reach the grammar as the same token. The byte tells them apart, and addOperator()
  // casts it back to a KOVTokenType.
  const auto booleanOperator = [&](KOVTokenType type) {
    value.byte = static_cast<std::uint8_t>(type);
    return skipItem(TOKEN_OPERATOR);
  };

  // clang-format off
  switch (header.codePoint) {
    case Item::IndexScope:        return group(TOKEN_INDEXSCOPE_BEGIN, TOKEN_INDEXSCOPE_END);
    case Item::IndexGroup:        return group(TOKEN_INDEX_BEGIN, TOKEN_INDEX_END);
    case Item::DocumentScope:     return group(TOKEN_DOCSCOPE_BEGIN, TOKEN_DOCSCOPE_END);
    case Item::Subquery:          return group(TOKEN_SUBQUERY_BEGIN, TOKEN_SUBQUERY_END);
    case Item::SameDocument:      return group(TOKEN_PROX2_BEGIN, TOKEN_PROX2_END);
    case Item::SameParagraph:     return group(TOKEN_PROX3_BEGIN, TOKEN_PROX3_END);
    case Item::SameSentence:      return group(TOKEN_PROX4_BEGIN, TOKEN_PROX4_END);
    case Item::Sections:          return group(TOKEN_SECTIONS_BEGIN, TOKEN_SECTIONS_END);
    case Item::Argument:          return group(TOKEN_ARG_BEGIN, TOKEN_ARG_END);
    case Item::FreeText:          return group(TOKEN_FREETEXT_BEGIN, TOKEN_FREETEXT_END);

    case Item::And:               return booleanOperator(KOVTokenType::And);
    case Item::Or:                return booleanOperator(KOVTokenType::Or);

    case Item::Ranking:           return skipItem(TOKEN_PC_FLAGS);
    case Item::Not:               return skipItem(TOKEN_NOT);
    case Item::BasicTerm:         return skipItem(TOKEN_BASIC);
    case Item::SoundexTerm:       return skipItem(TOKEN_SOUNDEX);
    case Item::Subt:              return skipItem(TOKEN_SUBT);
    case Item::TFlag:             return skipItem(TOKEN_TFLAG);
    case Item::SentenceSeparator: return skipItem(TOKEN_SEPARATOR);
    case Item::Restricted:        return skipItem(TOKEN_RESTRICTED);
    case Item::Csens:             return skipItem(TOKEN_CSENS);
    case Item::Estem:             return skipItem(TOKEN_ESTEM);
    case Item::Inflect:           return skipItem(TOKEN_INFLECT);

    case Item::MostDocuments:     return processUShortItem(TOKEN_PC_VALUE2, value);
    case Item::Ccsid:             return processUShortItem(TOKEN_CCSID, value);
    case Item::Language:          return processUShortItem(TOKEN_LANGUAGE, value);
    case Item::ThesaurusDepth:    return processUShortItem(TOKEN_THES_DEPTH, value);

    case Item::SingleMask:        return processByteItem(TOKEN_SINGLE_MASK, value);
    case Item::MultipleMask:      return processByteItem(TOKEN_MULTI_MASK, value);
    case Item::Level:             return processByteItem(TOKEN_LEVEL, value);

    case Item::IndexName:         return processBytesItem(TOKEN_INDEX_NAME, value);
    case Item::DocumentId:        return processBytesItem(TOKEN_DOC_ID, value);
    case Item::DocumentGroupId:   return processBytesItem(TOKEN_DOC_GROUP_ID, value);
    case Item::DocumentModel:     return processBytesItem(TOKEN_MODEL, value);
    case Item::Section:           return processBytesItem(TOKEN_SECTION, value);
    case Item::ThesaurusName:     return processBytesItem(TOKEN_THES_NAME, value);

    case Item::TermText:          return processStringItem(TOKEN_TERM_TEXT, value);
    case Item::FreeTextText:      return processStringItem(TOKEN_FREETEXT_TEXT, value);
    case Item::ThesaurusTerm:     return processOptionalStringItem(TOKEN_THESAURUS, value);
      // clang-format on

    case Item::LowestValue:
      // The item holds a 16-bit integer, but setLowestValue() takes a double. processUShortItem()
      // would fill `number`, and reading `real` from the union after that would not give the
      // value.
      value.real = KOVDsUShortItem(input_).value;
      return TOKEN_PC_VALUE1;
    case Item::MatchKind:
      processByteItem(TOKEN_KIND, value);
      // The request's code is replaced by the MatchKind's own number, which TermRequests::kind()
      // can cast back without a check: code 1 arrives there as Stem.
      value.byte = static_cast<std::uint8_t>(matchKindOf(value.byte));
      return TOKEN_KIND;
    case Item::FeatureTerm:
      processByteItem(TOKEN_FEATURE, value);
      value.byte = featureCodeOf(value.byte);
      return TOKEN_FEATURE;

    case Item::CommandData:
      // The end marker is consumed, so the cursor stands behind it when the parse is over.
      return skipItem(kEndOfInput);
    default:
      // A foreign item also ends the query but stays unread, so whoever reads the buffer next
      // finds it whole.
      return kEndOfInput;
  }
}

int KOVQueryInputScanner::skipItem(int token) {
  // Reading, unlike moving the cursor, notices a body that is cut short.
  const KOVDsCharItem skipped(input_);
  return token;
}

int KOVQueryInputScanner::processStringItem(int token, KOVSTYPE& value) {
  processOptionalStringItem(token, value);
  // An empty text arrives here as null. It has to be refused now, because takeText() dereferences
  // its pointer without a test.
  if (!value.text) raise(Error::BadRequest);
  return token;
}

int KOVQueryInputScanner::processOptionalStringItem(int token, KOVSTYPE& value) {
  const KOVDsCharItem item(input_);
  // Null stands for an empty body, and takeThesaurusTerm() reads a null second text as "there is
  // none". The member is set in both cases, since the union may still hold another token's value.
  value.text = item.view().empty() ? nullptr : texts_.keep(item.view());
  return token;
}

int KOVQueryInputScanner::processBytesItem(int token, KOVSTYPE& value) {
  // Empty bodies are accepted here, unlike in processStringItem(). The temporary item lives to the
  // end of the statement, so its view holds while keep() builds the value from it.
  value.bytes = byteStrings_.keep(KOVDsCharItem(input_).view());
  return token;
}

int KOVQueryInputScanner::processByteItem(int token, KOVSTYPE& value) {
  const KOVDsCharItem item(input_);
  // front() on an empty view is undefined, hence the test. A longer body passes, and its first
  // byte alone counts.
  if (item.view().empty()) raise(Error::BadRequest);
  value.byte = item.view().front();
  return token;
}

int KOVQueryInputScanner::processUShortItem(int token, KOVSTYPE& value) {
  value.number = KOVDsUShortItem(input_).value;
  return token;
}

}  // namespace orn
