// A fixture for tests that parse queries and fill result lists without opening an index.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "code/headers/admin/environment.h"
#include "platform/services/buffer.h"
#include "search/parser/query_scanner.h"
#include "tests/search/query_text.h"
#include "tests/support/basics.h"
#include "tests/support/query_items.h"

namespace orn::test {

class QueryFixture : public testing::Test {
 protected:
  static inline const std::string kAttributes = " ccsid=100 lang=6011 ";

  ~QueryFixture() override { KOVQZEnvironment::deleteInstance(); }

  // As a request to the index "DOCS" with the command flag 1.
  std::unique_ptr<KOVQuery> parse(KOVBuffer& input) {
    auto query = std::make_unique<KOVQuery>(environment_);
    KOVQueryInputScanner scanner(environment_, *query, input);
    scanner.setIndexName("DOCS");
    scanner.setCommandFlag(1);
    EXPECT_EQ(scanner.parse(), 0);
    return query;
  }

  std::unique_ptr<KOVQuery> parse(const std::string& words) {
    KOVNormalBuffer input(queryItems(words));
    return parse(input);
  }

  TempDirectory directory_;
  KOVQZEnvironment& environment_ = KOVQZEnvironment::instance(directory_.location());
};

}  // namespace orn::test
