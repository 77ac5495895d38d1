// What the command line says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orn::cli {

struct RuleOptions {
  std::optional<std::uint16_t> codePage;
  std::optional<std::uint16_t> language;
  std::string model;
};

struct CreateOptions {
  std::string type = "linguistic";
  std::string library = "files";
  std::string title;
  std::string description;
  std::string dataDirectory;
  std::string workDirectory;
};

struct SearchOptions {
  std::vector<std::string> words;
  bool freeText = false;
  std::string rankBy;

  std::string near;
  bool exact = false;
  bool inflect = false;
  bool matchCase = false;
  bool soundex = false;
  std::string thesaurus;
  std::uint16_t depth = 1;
  std::string sections;
  std::string outside;

  std::uint32_t limit = 0;
  std::uint16_t minScore = 0;
  bool unranked = false;
  bool scores = false;
  bool interactive = false;
};

struct Arguments {
  std::string instance;  // empty for the current directory
  std::string index;     // a search may have several, between commas
  std::string function;  // the one that is named, or else the one that the command needs
  std::string path;
  std::vector<std::string> paths;
  bool noWait = false;
  bool queriesOnly = false;
  std::uint32_t tasks = 0;  // of the server that `start` starts; 0 for its own number
  RuleOptions rules;
  CreateOptions create;
  SearchOptions search;
};

// The names of the index types, from type 1 on.
inline const std::vector<std::string> kTypeNames = {
    "linguistic", "dual", "precise", "feature", "ngram", "ngram-case", "inflection"};

// The names of the functions, from KOVFCT_SEARCH on.
inline const std::vector<std::string> kFunctionNames = {"search", "queue", "update", "reorg",
                                                        "cleanup"};

}  // namespace orn::cli
