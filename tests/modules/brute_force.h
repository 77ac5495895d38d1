// Random queries, each made together with its answer, which is found by scanning every document.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "code/headers/admin/index_types.h"
#include "tests/modules/sample_texts.h"

namespace orn::test {

using SampleTexts = std::map<std::string, SampleText>;  // by document id
using KnownWords = std::set<std::string>;

// The lines of the thesaurus that the queries name.
inline constexpr char kThesaurusName[] = "synonyms";
inline const std::vector<std::vector<std::string>> kSynonyms = {
    {"cat", "the runner", "Robert"}, {"Robert", "1913"}, {"1913", "x86", "connected"}};

struct ExpectedDocument {
  double score = 0;
  std::map<std::uint16_t, std::uint32_t> termFrequencies;
};

struct Question {
  std::string items;  // for queryItems, without the processing conditions
  bool hasCriteria = false;
  bool hasFreeText = false;
  std::map<std::string, ExpectedDocument> matches;
  std::map<std::uint16_t, std::uint32_t> documentFrequencies;
};

struct IndexKind {
  KOVIndexType type;
  bool hasModel;
};

// `known` are the case-folded words that the index has come across, also in documents now gone.
Question randomQuestion(Dice& dice, const SampleTexts& documents, const KnownWords& known,
                        IndexKind index);

}  // namespace orn::test
