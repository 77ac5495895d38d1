// The pools of session data, their spill files and their directory.
#include "code/eheaders/session_data.h"

#include <map>
#include <random>

#include "code/eheaders/logical_files.h"
#include "tests/engine/signed_on_engine.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

using Codes = std::pair<int, int>;
Codes codes(SessionDataResult result) { return {result.returnCode, result.reason}; }

// The fill comes first because the key header is written over the front of it. That header takes
// 20 bytes: the record length, six reserved bytes and the 12-byte key.
Bytes recordOf(const SessionKey& key, std::size_t length, std::uint8_t fill = 0) {
  Bytes record(length, fill);
  key.writeHeader(record);
  return record;
}

class SessionData : public SignedOnEngine {
 protected:
  static SessionKey text(std::uint16_t query, std::uint16_t block = 0) {
    return SessionKey::block(query, "QURYTEXT", block);
  }
  // Gives the whole record, or no bytes when there is none, so one comparison checks both presence
  // and content. The default type ends abnormally when storage for the buffer runs out.
  Bytes get(const SessionKey& key, GetType type = GetType::ExactChecked) {
    StorageBlock buffer;
    sdmget(scb, key, buffer, type);
    return copyOf(buffer.bytes());
  }
  std::string spillPath(std::string_view pool) {
    std::string path;
    g_fpath(scb, pool, path);
    return path;
  }
};

TEST_F(SessionData, OperationsAnswerWithTheirCodes) {
  const SessionKey closed = SessionKey::block(1, "SQRYOCCL");
  Bytes buffer(60);
  EXPECT_EQ(codes(sdmput(scb, {})), Codes(8, 8));
  // A record needs at least one byte behind its 20-byte header and may have 8192 in all. The
  // length in the header counts too: 40 announced with 39 given is refused.
  EXPECT_EQ(codes(sdmput(scb, recordOf(text(1), 20))), Codes(8, 16));
  EXPECT_EQ(codes(sdmput(scb, recordOf(text(1), 8193))), Codes(8, 16));
  EXPECT_EQ(codes(sdmput(scb, ByteView(recordOf(text(1), 40)).first(39))), Codes(8, 16));
  EXPECT_EQ(codes(sdmput(scb, recordOf({}, 21))), Codes(8, 12));
  EXPECT_EQ(codes(sdmput(scb, recordOf(closed, 21))), Codes(8, 4));
  EXPECT_EQ(codes(sdmput(scb, recordOf(text(1), 21))), Codes(0, 0));
  EXPECT_EQ(codes(sdmput(scb, recordOf(text(1), 3032, 7))), Codes(4, 0));
  EXPECT_EQ(codes(sdmopen(scb, "KOVSDQ01")), Codes(4, 4));

  // A short buffer is filled as far as it goes: 60 of the 3032 bytes arrive, and reason 4 tells
  // this from a missing record, which has reason 0.
  EXPECT_EQ(codes(sdmget(scb, text(1), buffer)), Codes(4, 4));
  EXPECT_EQ(buffer, copyOf(ByteView(recordOf(text(1), 3032, 7)).first(60)));
  EXPECT_EQ(get(text(1)), recordOf(text(1), 3032, 7));
  EXPECT_EQ(codes(sdmget(scb, text(1), ByteSpan())), Codes(8, 8));
  EXPECT_EQ(codes(sdmget(scb, text(2), buffer)), Codes(4, 0));
  EXPECT_EQ(codes(sdmget(scb, {}, buffer)), Codes(4, 0));
  EXPECT_EQ(codes(sdmget(scb, closed, buffer)), Codes(8, 4));

  // The length says how many key bytes must match, and a key has 12, so 0 and 13 are refused. Two
  // zero bytes would match the control record, whose key is all zeros.
  EXPECT_EQ(codes(sdmrel(scb, text(1), 0)), Codes(8, 8));
  EXPECT_EQ(codes(sdmrel(scb, text(1), 13)), Codes(8, 8));
  EXPECT_EQ(codes(sdmrel(scb, closed)), Codes(8, 4));
  EXPECT_EQ(codes(sdmrel(scb, text(0), 2)), Codes(4, 0)) << "the control record is not released";
  EXPECT_EQ(codes(sdmclose(scb, "KOVSDS01")), Codes(8, 4));
  EXPECT_TRUE(workFiles().empty());
}

TEST_F(SessionData, AShortageOfStorageIsReported) {
  // The 8000 bytes obtained here leave ample room for the 24-byte records below once the limit is
  // zero, so it is the index that fills up first.
  ASSERT_TRUE(sdmput(scb, recordOf(text(1), 8000)).ok());
  ASSERT_TRUE(sdmput(scb, recordOf(text(1), 24)).notFound());
  scb.storage.setLimit(0);
  // Query 1 is already stored. Queries 2 to 31 bring the index block to 31 records beside the
  // control record, and 32 is the first one refused.
  std::uint16_t query = 2;
  while (sdmput(scb, recordOf(text(query), 24)).ok()) ++query;
  EXPECT_EQ(query, 32) << "one index block holds the control record and 31 others";
  EXPECT_EQ(codes(sdmput(scb, recordOf(text(query), 24))), Codes(12, 0));
  EXPECT_EQ(abendOf([&] { get(text(1)); }), "SD00A");
  EXPECT_EQ(area.messageId(), "SD010");
}

TEST_F(SessionData, NumberedRecordsComeInTheOrderOfTheirNumbers) {
  sdmopen(scb, "KOVSDX01");
  const auto key = [](std::uint32_t number) { return SessionKey::numbered("PAVPDLU ", number); };
  // Compared byte by byte with the low byte first, these numbers would come as 65536, 256, 2, 255.
  // The order expected below is the numeric one.
  for (const std::uint32_t number : {65536, 2, 256, 255}) sdmput(scb, recordOf(key(number), 30));
  // Each search starts one past the number just found: 0 finds 2, 3 finds 255, 256 finds itself,
  // 257 finds 65536, and 65537 finds nothing.
  std::uint32_t from = 0;
  for (const std::uint32_t number : {2, 255, 256, 65536}) {
    EXPECT_EQ(get(key(from), GetType::AtOrAfter), recordOf(key(number), 30));
    from = number + 1;
  }
  EXPECT_TRUE(get(key(from), GetType::AtOrAfter).empty());
  EXPECT_TRUE(sdmrel(scb, key(256), 12).ok());
  EXPECT_TRUE(get(key(256)).empty());
}

TEST_F(SessionData, AgreesWithAMapThroughSpillsCompressionsAndReloads) {
  sdmopen(scb, "KOVSDJ01");  // the pool that spills and compresses soonest
  std::mt19937 random(4);
  std::map<SessionKey, Bytes> model;
  int compressions = 0;
  // Truncations are counted as a sign of compression. The 0 returned lets the operation go ahead,
  // so this watches without making anything fail.
  const FileFaults watch([&](os::FileOperation operation, std::string_view) {
    compressions += operation == os::FileOperation::Truncate;
    return 0;
  });

  for (int step = 0; step < 12'000; ++step) {
    // Only 24 * 8 = 192 keys exist, so puts often replace a record and searches often hit one.
    const auto key = SessionKey::block(random() % 24, "JQRYOCCL", random() % 8);
    const unsigned action = random() % 200;
    if (action < 90) {
      // About one record in three may be as long as 8192 bytes, the greatest length allowed; the
      // others have 21 to 60. The mix leaves gaps of very different sizes.
      const std::size_t length = 21 + random() % (random() % 3 == 0 ? 8172 : 40);
      const Bytes record = recordOf(key, length, random());
      ASSERT_EQ(sdmput(scb, record).returnCode, model.contains(key) ? 4 : 0);
      model[key] = record;
    } else if (action < 150) {
      ASSERT_EQ(get(key), model.contains(key) ? model[key] : Bytes());
    } else if (action < 194) {
      const auto next = model.lower_bound(key);
      ASSERT_EQ(get(key, GetType::AtOrAfter), next != model.end() ? next->second : Bytes());
    } else if (action < 199) {
      // A release without a length ignores the block number, so the model must drop every block of
      // that query as well.
      const auto released = std::erase_if(
          model, [&](const auto& item) { return item.first.withBlock(0) == key.withBlock(0); });
      ASSERT_EQ(sdmrel(scb, key).ok(), released > 0);
    } else {
      // The 'Y' on both calls keeps the records in the file and loads them again. Without it the
      // pool would come back empty and disagree with the model.
      ASSERT_TRUE(sdmclose(scb, "KOVSDJ01", 'Y').ok());
      ASSERT_TRUE(sdmopen(scb, "KOVSDJ01", 'Y').ok());
    }
  }
  for (const auto& [key, record] : model) ASSERT_EQ(get(key), record);
  // Guards the test itself: with few compressions, the agreement above would prove little about
  // them.
  EXPECT_GT(compressions, 100);
  sdmclose(scb, "KOVSDJ01");
  EXPECT_TRUE(workFiles().empty());
}

// Builds the 80 bytes (0050) that open a spill file. The state is 40 in a file closed for keeping
// and 80 while it is in use. The longest length lies low byte first: 5000 is 80, the control
// record's own size, and 0120 is 8193.
Bytes controlRecord(std::string_view state, std::string_view longest) {
  Bytes record = hex("0050" + std::string(36, '0') + "'*SESS.DATA-AUX.CNTL*' 'KOVSDQ01'" +
                     std::string(32, '0') + std::string(state) + "00" + std::string(longest));
  record.resize(80);
  return record;
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) appendBytes(all, part);
  return all;
}

TEST_F(SessionData, TheSpillFileHoldsRecordsDeadSpaceAndAnEndMarker) {
  const Bytes first = hex("0016 000000000000 0100 'QURYTEXT' 0000 AAAA");
  const Bytes second = hex("0015 000000000000 0200 'QURYTEXT' 0000 BB");
  Bytes withReservedBytes = recordOf(text(1), 22, 0xAA);
  // FE in this byte marks dead space in the file, so a value left there by the caller must not get
  // through. The record expected in the file has zeros in all six reserved bytes.
  withReservedBytes[2] = 0xFE;
  sdmput(scb, recordOf(text(2), 21, 0xBB));
  sdmput(scb, withReservedBytes);
  sdmclose(scb, "KOVSDQ01", 'Y');
  const std::string path = spillPath("KOVSDQ01");
  EXPECT_EQ(readFile(path), joined({controlRecord("40", "5000"), first, second, hex("FFFF")}));

  sdmopen(scb, "KOVSDQ01", 'Y');
  sdmrel(scb, text(1));
  // A release overwrites the record where it lies: FE and zeros cover the rest of the header. The
  // length stays, so a reader can still step over the record, and so does the data, AAAA.
  const Bytes dead = hex("0016 FE" + std::string(34, '0') + "AAAA");
  EXPECT_EQ(readFile(path), joined({controlRecord("80", "0000"), dead, second, hex("FFFF")}));

  // Closing with 'Y' moves the second record up over the dead one and restores the state and the
  // longest length.
  sdmclose(scb, "KOVSDQ01", 'Y');
  EXPECT_EQ(readFile(path), joined({controlRecord("40", "5000"), second, hex("FFFF")}));
}

TEST_F(SessionData, ADamagedSpillFileIsDroppedOrEndsAbnormally) {
  const Bytes good = controlRecord("40", "5000");
  const Bytes record = hex("0015 000000000000 0100 'QURYTEXT' 0000 00");
  // In turn: stray FE bytes are skipped, and the file end serves without a marker; a file with no
  // control record, or one still marked in use, loads nothing; 8193 exceeds the longest record
  // allowed; a key occurs twice; a record of 21 bytes stops after 20; a record has length zero.
  const std::pair<Bytes, std::string_view> cases[] = {
      {joined({good, hex("FEFEFE"), record}), "found"},
      {record, "empty"},
      {joined({controlRecord("80", "5000"), record}), "empty"},
      {joined({controlRecord("40", "0120"), record}), "SD00A SD032"},
      {joined({good, record, record}), "SD00A SD027"},
      {joined({good, copyOf(ByteView(record).first(20))}), "CSA2A GNXT"},
      {joined({good, Bytes(40, 0)}), "CSA2A GNXT"},
  };
  for (const auto& [content, expected] : cases) {
    // The pool must be closed before its file is replaced, since the case before may have left it
    // open, with or without an abend.
    sdmclose(scb, "KOVSDQ01");
    writeFile(spillPath("KOVSDQ01"), content);
    try {
      sdmopen(scb, "KOVSDQ01", 'Y');
      EXPECT_EQ(get(text(1)).empty() ? "empty" : "found", expected);
    } catch (const EngineAbend& abend) {
      EXPECT_EQ(abend.id() + " " + abend.insert(), expected);
    }
  }
}

TEST_F(SessionData, ASpillThatFailsEndsAbnormallyAndLosesNoRecord) {
  std::uint16_t query = 0;
  // The number goes up before the put, so after an abend the next call goes on with a new query
  // instead of repeating the one that failed. Twenty records of 8192 bytes are more than the pool
  // holds without spilling.
  const auto fill = [&] {
    while (query < 20) sdmput(scb, recordOf(text(++query), 8192, 1));
  };
  TraceRecorder trace(scb);
  for (const auto& [operation, step] : {std::pair{os::FileOperation::Create, "OPEN"},
                                        std::pair{os::FileOperation::Write, "WRITE APPEND"}}) {
    // The fault lasts for one round only, so the read after the loop works on sound files.
    const FileFaults fault(operation, "");
    try {
      fill();
      ADD_FAILURE() << step;
    } catch (const EngineAbend& abend) {
      EXPECT_EQ(abend.id(), "CSA2A");
      // Only a write has an errno value to tell.
      if (operation == os::FileOperation::Write) {
        ASSERT_TRUE(abend.cause().has_value());
        EXPECT_EQ(abend.cause()->code, Error::FileWrite);
        EXPECT_EQ(abend.cause()->path, spillPath("KOVSDQ01"));
        EXPECT_EQ(abend.cause()->why, "Input/output error");
      }
    }
    EXPECT_EQ(trace.lastErrorData, step);
  }
  EXPECT_EQ(get(text(1)), recordOf(text(1), 8192, 1));
  engine.signOffAndLeave();
  EXPECT_TRUE(workFiles().empty());
}

TEST_F(SessionData, AKeptSpillFileThatCannotBeFinishedNamesTheFileAndWhy) {
  sdmput(scb, recordOf(text(1), 30, 0xAA));
  sdmput(scb, recordOf(text(2), 30, 0xBB));
  sdmclose(scb, "KOVSDQ01", 'Y');
  // Keeping a file with a dead record cuts it short, then closes it.
  for (const os::FileOperation operation :
       {os::FileOperation::Truncate, os::FileOperation::Close}) {
    sdmopen(scb, "KOVSDQ01", 'Y');
    sdmrel(scb, text(1));
    const FileFaults fault(operation, "");
    try {
      sdmclose(scb, "KOVSDQ01", 'Y');
      ADD_FAILURE() << static_cast<int>(operation);
    } catch (const EngineAbend& abend) {
      EXPECT_EQ(abend.id() + " " + abend.insert(), "CSA2A WRITE EODAD");
      ASSERT_TRUE(abend.cause().has_value());
      EXPECT_EQ(abend.cause()->code, Error::FileWrite);
      EXPECT_EQ(abend.cause()->path, spillPath("KOVSDQ01"));
      EXPECT_EQ(abend.cause()->why, "Input/output error");
    }
  }
}

TEST_F(SessionData, PointingReadsABlockOnlyWhenItIsNotAtHand) {
  sdmput(scb, recordOf(text(1, 1), 30, 0x11));
  sdmput(scb, recordOf(text(1, 2), 40, 0x22));
  // The buffer starts with the key of block 0, so the first call has to read. It is passed as both
  // key and target: its header tells which block is at hand.
  Bytes buffer = recordOf(text(1, 0), 40);
  const auto point = [&](ChainPosition at) { return sd_pointing(scb, buffer, buffer, at); };

  // Reason 1 means that block 2 was read, reason 0 that it was still in the buffer. Offset 28 of
  // the 30-byte block 1 leaves two bytes, while an offset equal to the length, 30 there or 40 for
  // the buffer, ends abnormally.
  EXPECT_EQ(codes(point({2, 20}).codes), Codes(0, 1));
  EXPECT_EQ(codes(point({2, 21}).codes), Codes(0, 0));
  EXPECT_EQ(copyOf(point({1, 28}).bytes), hex("1111"));
  EXPECT_TRUE(point({3, 20}).bytes.empty());
  EXPECT_EQ(abendOf([&] { point({1, 30}); }), "PT001");
  EXPECT_EQ(abendOf([&] { point({3, 40}); }), "PT001");
}

TEST_F(SessionData, TheDirectoryKnowsThePoolOfEachItem) {
  EXPECT_EQ(poolOf(scb, SessionKey::block('A' | 'C' << 8, "ANYINDEX")), "KOVSDD01");
  EXPECT_EQ(poolOf(scb, SessionKey::block(3, "QURESULT")), "KOVSDQ01");
  EXPECT_EQ(poolOf(scb, SessionKey::numbered("PAVUDLU ", 9)), "KOVSDY01");
  EXPECT_EQ(poolOf(scb, SessionKey::block(3, "UNKNOWN")), "");

  const auto openPools = [&] {
    std::string letters;
    for (const char* item :
         {"ACCSDELS", "QURYTEXT", "QUROPRTR", "QURWORDL", "SQRYOCCL", "IQRYOCCL"}) {
      const SessionKey key = SessionKey::block(1, item);
      // The release serves as a probe: it fails when the pool is closed, but finding nothing to
      // release is no failure. Character 5 of the pool name is its letter, Q in KOVSDQ01.
      if (!sdmrel(scb, key).failed()) letters += poolOf(scb, key)[5];
    }
    return letters;
  };
  EXPECT_EQ(openPools(), "DQRW");
  EXPECT_EQ(dpools(scb, PoolOperation::Open, "SQRYOCCL"), 0);
  EXPECT_EQ(dpools(scb, PoolOperation::Close, "QURWORDL"), 0);
  EXPECT_EQ(dpools(scb, PoolOperation::Close, "UNKNOWN"), 4);
  EXPECT_EQ(dpools(scb, PoolOperation{5}), 8);
  EXPECT_EQ(openPools(), "DQRS");
  EXPECT_EQ(dpools(scb, PoolOperation::End), 0);
  EXPECT_EQ(openPools(), "");
  // Start opens the first four pools again, W included, but not S, which had been opened singly.
  EXPECT_EQ(dpools(scb, PoolOperation::Start), 0);
  EXPECT_EQ(openPools(), "DQRW");
}

}  // namespace
}  // namespace orn::test
