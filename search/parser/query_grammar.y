/* The grammar of a search request. Each token is one item of the request (see kovdqisd.cpp), and
   each action is one member of KOVQueryInputScanner. */

%require "3.8"
%expect 0
%define api.pure full
%define api.prefix {ornQuery}
%define api.token.prefix {TOKEN_}
%define api.value.type {orn::KOVSTYPE}
%param {orn::KOVQueryInputScanner& scanner}

/* No action may run on account of a token that is about to be refused: its own error would hide
   the syntax error. */
%define lr.default-reduction consistent

%code requires {
#include "search/parser/query_scanner.h"
}

%code {
using namespace orn;

// Both stacks are arrays in the parser's frame, so an exception leaves nothing behind. Bison asks
// for more room as soon as the last entry is filled, hence the one to spare.
#define YYINITDEPTH (KOVQueryInputScanner::kMaxParserDepth + 1)
#define YYMAXDEPTH YYINITDEPTH

static int yylex(KOVSTYPE* value, KOVQueryInputScanner& scanner) {
  return scanner.nextToken(*value);
}

// There is no recovery from an error, so the parser's result says all there is to say.
static void yyerror(KOVQueryInputScanner&, const char*) {}
}

%token <number>   CCSID 257  LANGUAGE 258
%token <real>     PC_VALUE1 259
%token <number>   PC_VALUE2 260
%token <byte>     OPERATOR 261
%token            NOT 262
%token            ARG_BEGIN 263  ARG_END 264
%token            FREETEXT_BEGIN 265  FREETEXT_END 266
%token            SUBQUERY_BEGIN 267  SUBQUERY_END 268
%token            DOCSCOPE_BEGIN 269  DOCSCOPE_END 270
%token            INDEXSCOPE_BEGIN 271  INDEXSCOPE_END 272
%token            INDEX_BEGIN 273  INDEX_END 274
%token            PROX2_BEGIN 275  PROX2_END 276
%token            PROX3_BEGIN 277  PROX3_END 278
%token            PROX4_BEGIN 279  PROX4_END 280
%token <byte>     SINGLE_MASK 281  MULTI_MASK 282
%token            BASIC 283  SOUNDEX 284
%token <bytes>    THES_NAME 285
%token <number>   THES_DEPTH 286
%token <text>     THESAURUS 287
%token            SUBT 288
%token <byte>     KIND 289  FEATURE 290
%token            PC_FLAGS 291
%token <text>     TERM_TEXT 292  FREETEXT_TEXT 293
%token <bytes>    DOC_ID 294  DOC_GROUP_ID 295  INDEX_NAME 296
%token            TFLAG 297  SEPARATOR 298
%token <byte>     LEVEL 299
%token            RESTRICTED 300  CSENS 301  ESTEM 302  INFLECT 303
%token            SECTIONS_BEGIN 304  SECTIONS_END 305
%token <bytes>    SECTION 306  MODEL 307

%%

/* ---- The query and its attributes ---- */

request
  : query
  ;

query
  : conditions doc_scope attributes expression
  | index_scope conditions attributes expression
  ;

attributes
  : thesaurus CCSID LANGUAGE              { scanner.setDefaults($2, $3); }
  ;

thesaurus
  : %empty
  | THES_NAME                             { scanner.setThesaurusName($1); }
  | THES_DEPTH                            { scanner.setThesaurusDepth($1); }
  | THES_NAME THES_DEPTH                  { scanner.setThesaurusName($1); scanner.setThesaurusDepth($2); }
  ;

/* ---- The documents to search in the command's own index ---- */

doc_scope
  : %empty                                { scanner.beginDocumentScope(); scanner.endScopeEntry(); }
  | DOCSCOPE_BEGIN {} doc_scope_body DOCSCOPE_END  { scanner.endScopeEntry(); }
  ;

doc_scope_body
  : { scanner.beginDocumentScope(); } doc_ids
  | { scanner.beginGroupScope(); } group_ids
  ;

doc_ids
  : DOC_ID                                { scanner.addDocumentId($1); }
  | doc_ids DOC_ID                        { scanner.addDocumentId($2); }
  ;

group_ids
  : DOC_GROUP_ID                          { scanner.addGroupId($1); }
  | group_ids DOC_GROUP_ID                { scanner.addGroupId($2); }
  ;

/* ---- Several indexes: each with its own ids, or all with those of one template ---- */

index_scope
  : INDEXSCOPE_BEGIN index_groups INDEXSCOPE_END  { scanner.endIndexScope(); }
  | INDEXSCOPE_BEGIN templ_scope INDEXSCOPE_END   { scanner.endIndexScope(); }
  ;

templ_scope
  : templ templ_indexes
  ;

templ
  : { scanner.beginDocumentScope(); } doc_ids     { scanner.keepAsTemplate(); }
  | { scanner.beginGroupScope(); } group_ids      { scanner.keepAsTemplate(); }
  ;

index_name
  : INDEX_NAME                            { scanner.nextIndex($1); }
  ;

templ_indexes
  : INDEX_BEGIN index_name { scanner.applyTemplate(); } INDEX_END
  | templ_indexes INDEX_BEGIN index_name { scanner.applyTemplate(); } INDEX_END
  ;

index_groups
  : index_group
  | index_groups index_group
  ;

index_group
  : INDEX_BEGIN index_group_gids INDEX_END
  | INDEX_BEGIN index_group_ids INDEX_END
  ;

index_group_ids
  : index_name                            { scanner.beginDocumentScope(); }
  | index_name { scanner.beginDocumentScope(); } doc_ids
  ;

index_group_gids
  : index_name { scanner.beginGroupScope(); } group_ids
  ;

/* ---- Processing conditions ---- */

conditions
  : pc_value1 pc_value2 pc_flags          { scanner.endConditions(); }
  ;

pc_value1
  : %empty
  | PC_VALUE1                             { scanner.setLowestValue($1); }
  ;

pc_value2
  : %empty
  | PC_VALUE2                             { scanner.setMostDocuments($1); }
  ;

pc_flags
  : %empty
  | PC_FLAGS                              { scanner.requestRanking(); }
  ;

/* ---- The expression: items joined by operators from left to right, and free text ---- */

expression
  : chain
  | free_text
  | section_names free_text
  | chain free_text
  | chain section_names free_text
  ;

chain
  : chain_item
  | expression OPERATOR { scanner.addOperator($2); } chain_item
  ;

chain_item
  : item
  ;

subquery_open
  : SUBQUERY_BEGIN                        { scanner.startSubquery(); }
  ;

subquery_close
  : SUBQUERY_END                          { scanner.endSubquery(); }
  ;

subquery
  : subquery_open inner_chain subquery_close
  ;

inner_chain
  : item
  | inner_chain OPERATOR { scanner.addOperator($2); } item
  ;

/* ---- Criteria ---- */

item
  : argument
  | section_names argument
  | negated
  | section_names negated
  | proximity
  | section_names proximity
  | subquery
  ;

proximity
  : PROX4_BEGIN { scanner.beginCriterion(KOVTokenType::SameSentence); }
    prox_args PROX4_END                   { scanner.endCriterion(); }
  | PROX3_BEGIN { scanner.beginCriterion(KOVTokenType::SameParagraph); }
    prox_args PROX3_END                   { scanner.endCriterion(); }
  | PROX2_BEGIN { scanner.beginCriterion(KOVTokenType::SameDocument); }
    prox_args PROX2_END                   { scanner.endCriterion(); }
  ;

prox_args
  : ARG_BEGIN terms ARG_END { scanner.endArgument(); }
    ARG_BEGIN terms ARG_END               { scanner.endArgument(); }
  | prox_args ARG_BEGIN terms ARG_END     { scanner.endArgument(); }
  ;

argument
  : ARG_BEGIN { scanner.beginCriterion(KOVTokenType::Criterion); }
    terms ARG_END                         { scanner.endArgument(); scanner.endCriterion(); }
  ;

terms
  : term
  | terms term
  ;

negated
  : NOT ARG_BEGIN { scanner.beginCriterion(KOVTokenType::NegatedCriterion); }
    neg_terms ARG_END                     { scanner.endArgument(); scanner.endCriterion(); }
  ;

neg_terms
  : neg_term
  | neg_terms neg_term
  ;

/* ---- What may stand before a term, and holds for that term only ---- */

opt_ccsid
  : %empty
  | CCSID                                 { scanner.setTermCcsid($1); }
  ;

opt_lang
  : %empty
  | LANGUAGE                              { scanner.setTermLanguage($1); }
  ;

masks
  : single_mask
  | multi_mask
  | single_mask multi_mask
  ;

qualifiers
  : %empty
  | KIND                                  { scanner.next().kind($1); }
  | SUBT KIND                             { scanner.next().subt().kind($2); }
  | SUBT                                  { scanner.next().subt(); }
  | TFLAG                                 { scanner.next().tFlag(); }
  | SEPARATOR                             { scanner.next().separator(); }
  | LEVEL                                 { scanner.next().level($1); }
  | LEVEL CSENS                           { scanner.next().level($1).csens(); }
  | LEVEL RESTRICTED                      { scanner.next().level($1).restricted(); }
  | LEVEL RESTRICTED CSENS                { scanner.next().level($1).restricted().csens(); }
  | RESTRICTED                            { scanner.next().restricted(); }
  | RESTRICTED CSENS                      { scanner.next().restricted().csens(); }
  | RESTRICTED ESTEM                      { scanner.next().restricted().estem(); }
  | RESTRICTED CSENS ESTEM                { scanner.next().restricted().csens().estem(); }
  | CSENS                                 { scanner.next().csens(); }
  | CSENS ESTEM                           { scanner.next().csens().estem(); }
  | ESTEM                                 { scanner.next().estem(); }
  | SEPARATOR TFLAG                       { scanner.next().separator().tFlag(); }
  ;

single_mask
  : SINGLE_MASK                           { scanner.next().singleMask($1); }
  ;

multi_mask
  : MULTI_MASK                            { scanner.next().multipleMask($1); }
  ;

/* ---- Section names, for the criterion or free text that follows them ---- */

section_names
  : section_set
  | section_names section_set
  ;

section_set
  : CCSID MODEL SECTIONS_BEGIN { scanner.beginSections($1, $2); } section_list SECTIONS_END
  | MODEL SECTIONS_BEGIN { scanner.beginSections($1); } section_list SECTIONS_END
  ;

section_list
  : section
  | section_list section
  ;

section
  : SECTION                               { scanner.addSection($1); }
  ;

/* ---- Terms ---- */

opt_inflect
  : %empty
  | INFLECT                               { scanner.next().inflect(); }
  ;

term
  : opt_ccsid opt_lang opt_inflect masked_term
  | opt_ccsid opt_lang opt_inflect qualifiers term_text
  | opt_ccsid opt_lang opt_inflect special_term
  | opt_ccsid opt_lang opt_inflect feature_term
  ;

masked_term
  : masks qualifiers term_text
  ;

special_term
  : basic_term
  | thes_term
  | soundex_term
  ;

neg_term
  : term
  ;

term_text
  : TERM_TEXT                             { scanner.addPlainTerm($1); }
  ;

basic_term
  : BASIC qualifiers TERM_TEXT            { scanner.addBasicTerm($3); }
  ;

soundex_term
  : SOUNDEX qualifiers TERM_TEXT          { scanner.addSoundexTerm($3); }
  ;

thes_term
  : THESAURUS qualifiers TERM_TEXT        { scanner.addThesaurusTerm($3, $1); }
  ;

feature_term
  : FEATURE qualifiers TERM_TEXT          { scanner.addFeaturesTerm($3, $1); }
  ;

/* ---- Free text ---- */

free_text
  : FREETEXT_BEGIN opt_ccsid opt_lang opt_inflect FREETEXT_TEXT
      { scanner.addPlainFreeText($5); } FREETEXT_END
  | FREETEXT_BEGIN opt_ccsid opt_lang opt_inflect BASIC FREETEXT_TEXT
      { scanner.addBasicFreeText($6); } FREETEXT_END
  | FREETEXT_BEGIN opt_ccsid opt_lang opt_inflect THESAURUS FREETEXT_TEXT
      { scanner.addThesaurusFreeText($6, $5); } FREETEXT_END
  | FREETEXT_BEGIN opt_ccsid opt_lang FEATURE FREETEXT_TEXT
      { scanner.addFeaturesFreeText($5, $4); } FREETEXT_END
  ;
