// The storage manager, the abnormal end and the base-41 codes.
#include "platform/services/engine_services.h"

#include "tests/support/basics.h"

namespace orn::test {
namespace {

TEST(EngineStorage, BlocksAreZeroFilledAndGoSinglyOrAllAtOnce) {
  EngineContext context;
  // Exactly the two blocks that follow, 600 and 400, so one more byte is too much.
  context.storage.setLimit(1000);
  void* first = g_eye_calloc(context, 600, "FIRST");
  {
    const StorageBlock second = g_eye_allocate(context, 400, "SECOND");
    EXPECT_EQ(copyOf(second.bytes()), Bytes(400, 0));
    // Starts as a valid pointer, to show that a refused request sets it to null.
    void* third = &context;
    EXPECT_EQ(g_eye_get_stor(context, third, 1, "THIRD"), kStorageShortage);
    EXPECT_EQ(third, nullptr);
    rel_stor(context, first);
    EXPECT_EQ(first, nullptr);
    EXPECT_NE(g_eye_calloc(context, 50, {}), nullptr);
  }
  // The second block went with its scope; only the 50 bytes are left for g_free_all.
  EXPECT_EQ(context.storage.bytesInUse(), 50);
  g_free_all(context);
  EXPECT_EQ(context.storage.bytesInUse(), 0);
}

TEST(AbnormalEnd, UnwindsThenRunsTheExitOnceAndIsRaisedAtTheReturnPoint) {
  EngineContext context;
  KOVAbendHandler handler;
  std::vector<std::size_t> storageAtExit;
  handler.registerExit([&] {
    storageAtExit.push_back(context.storage.bytesInUse());
    // An abnormal end inside the exit must neither run the exit again nor replace the first error.
    g_abend_func(context, "AGAIN");
  });
  const auto endWith = [&](std::string_view id) {
    const StorageBlock block = g_eye_allocate(context, 10, "LOCAL");
    g_abend_func(context, id, "ADOX");
  };

  EXPECT_EQ(handler.run([] { return 7; }), 7);
  try {
    handler.run([&] { endWith("ZZ999"); });
    FAIL();
  } catch (const KOVException& error) {
    EXPECT_EQ(error.code(), Error::EngineAbend);
    EXPECT_EQ(error.inserts(), (std::vector<std::string>{"ZZ999", "ADOX"}));
  }
  // An id that is the reason code of an error is raised as that error.
  EXPECT_RAISES(handler.run([&] { endWith(reasexc::getReasonCode(Error::FileOpen)); }),
                Error::FileOpen);
  // One entry after two abnormal ends, and 0 because the local block was released before the exit
  // ran.
  EXPECT_EQ(storageAtExit, std::vector<std::size_t>{0});
}

TEST(Base41, KeepsTheLowestDigitsAndReadsThemBack) {
  EXPECT_EQ(base41(10 * 41 + 35, 3), "0AZ");
  // 41 * 41 + 1 has the digits 1, 0, 1, of which two are kept.
  EXPECT_EQ(base41(41 * 41 + 1, 2), "01");
  std::uint64_t number = 0;
  EXPECT_TRUE(parseBase41(base41(4'194'304, 5), number));
  EXPECT_EQ(number, 4'194'304);
  // Lower-case letters are not digits.
  EXPECT_FALSE(parseBase41("dat", number));
}

}  // namespace
}  // namespace orn::test
