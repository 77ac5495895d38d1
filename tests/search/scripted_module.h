// An index module whose searches do what a test says, and log how they were driven.
#pragma once

#include <functional>
#include <string>

#include "code/headers/search/result_list.h"
#include "tests/support/test_module.h"

namespace orn::test {

struct SearchScript {
  // The documents are "1", "2" and so on, each with its number as its value.
  std::uint32_t hitCount = 0;

  // Called at the end of startSearchSession and of doTheSearch.
  std::function<void(KOVSRL&)> afterStart = [](KOVSRL&) {};
  std::function<void(KOVSRL&)> afterSearch = [](KOVSRL&) {};

  // What the module was given, and a word for each call it got.
  KOVProcessingConditions conditions;
  ComABlockS* block = nullptr;
  std::string builtFor;  // "word type=3 mode=0 A:0 B:113", with each index's status
  std::string calls;
};

// Its own items in a reply are the flags 0A01 in an index's group and 0A02 in the global one.
class ScriptedModule final : public TestModule {
 public:
  ScriptedModule(const char* name, SearchScript& script) : name_(name), script_(script) {}

  std::unique_ptr<KOVIntQueryBuilder> makeQueryBuilder(KOVSearchScope& scope,
                                                       KOVQueryType& queryType, int mode,
                                                       KOVThesSettings* thesaurus) const override;

 private:
  std::string name_;
  SearchScript& script_;
};

}  // namespace orn::test
