// Laying out, starting and stopping an instance.
#include "code/headers/admin/daemon.h"

#include <gmock/gmock.h>

#include "code/headers/admin/document_input_table.h"
#include "code/headers/admin/instance_layout.h"
#include "tests/support/instance.h"

namespace orn::test {
namespace {

using testing::ElementsAre;

TEST(Daemon, AnswersUntilItIsKilled) {
  TestInstance instance;
  instance.createIndex("A");
  EXPECT_TRUE(KOVDaemon(instance.settings()).isRunning());
  instance.restart();
  EXPECT_THAT(instance.indexNames(), ElementsAre("A"));
  EXPECT_EQ(instance.open("A")->get_indexType(), 1);
  instance.deleteIndex("A");
}

}  // namespace
}  // namespace orn::test
