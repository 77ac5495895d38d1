// Reads an index back and checks that its parts agree.
#include "tests/indexing/stored_index.h"

#include <gtest/gtest.h>

#include "code/eheaders/access_bitmaps.h"
#include "code/eheaders/control_record.h"
#include "code/eheaders/engine.h"
#include "code/eheaders/free_span_records.h"
#include "code/eheaders/id_maps.h"

namespace orn::test {
namespace {

// Adds the documents of one span to the set, turning positions within the span into numbers of the
// whole index: at 2048 documents to a span, bit 5 of span 1 becomes 2053. Earlier contents stay,
// so callers can go through span after span with one set.
void insertDocuments(std::uint32_t span, BitmapView bitmap, Numbers& numbers) {
  for (auto i = nextDocument(bitmap, 0); i < kDocumentsPerSpan; i = nextDocument(bitmap, i + 1)) {
    numbers.insert(span * kDocumentsPerSpan + i);
  }
}

// Reads one generation, 'P' or 'U', through the engine's control block, to which it keeps a
// reference; the engine must therefore outlive it. The constructor opens the three data sets that
// the other methods read from.
struct Generation {
  Generation(SystemCtlBlk& scb, char name) : scb(scb), name(name) {
    for (const char* kind : {"DOX", "DIX", "DEX"}) {
      EXPECT_EQ(dsaopen(scb, {name, kind}, rc, DataSetMode::Read), kRcDone) << name << kind;
    }
    // The separator goes into the shared control block here, before readMaps reads any id from the
    // DEX.
    dsagctl(scb, {name, "DEX"}, rc, {{control::kKeySeparator, scb.keySeparator}});
    EXPECT_EQ(rc, kRcDone);
  }

  template <typename Field>
  Field field(ControlTag<Field> tag) {
    Field value{};
    EXPECT_EQ(dsagctl(scb, {name, "DOX"}, rc, {{tag, value}}), kRcDone);
    return value;
  }

  // The control data gives the position of the list, and one read from its start fetches the
  // spans. There is no loop for a remainder, hence the buffer of maximum size.
  Numbers list(ControlTag<ListPosition> tag) {
    OwnedArea<SpanBuffer> spans(SpanBuffer::kMaxSize);
    EXPECT_EQ(dsagspan(scb, {name, "DOX"}, rc, field(tag), ListRead::Start, spans), kRcDone);
    Numbers numbers;
    for (std::size_t i = 0; i < spans.count(); ++i) {
      insertDocuments(spans[i].number(), spans[i].bitmap(), numbers);
    }
    return numbers;
  }

  // Each map is read block by block, continuing after the last entry seen, until a block comes
  // back empty. Both generations go into the same containers. A number found twice is a failure,
  // but an id found twice takes its later number, which is how a document replaced by the update
  // ends up with the new one.
  void readMaps(StoredIndex& index, std::map<std::uint32_t, std::string>& ids) {
    OwnedArea<DixBuffer> dix;
    for (std::uint32_t last = 0;
         dsaginex(scb, {name, "DIX"}, rc, last, dix) == 0 && !dix.empty();) {
      for (const IdMapEntry& entry : dix) {
        EXPECT_TRUE(ids.emplace(entry.number, entry.id).second) << entry.number;
        index.wordCounts[entry.number] = entry.attribute;
        last = entry.number;
      }
    }
    // The loop ends on an error as well as at the end of the map; this tells the two apart.
    EXPECT_EQ(rc, kRcDone);

    OwnedArea<DexBuffer> dex;
    for (std::string last;
         dsagexin(scb, {name, "DEX"}, rc, last, dex, IdOrder::Ascending) == 0 && !dex.empty();) {
      for (const IdMapEntry& entry : dex) {
        last = entry.id;
        index.dex[last] = entry.number;
      }
    }
    EXPECT_EQ(rc, kRcDone);
  }

  SystemCtlBlk& scb;
  char name;
  std::uint8_t rc = kRcDone;
};

// Puts every number up to the end of the last span into one class: vacant, deleted or, failing
// both, live. This is what fills the live documents, so the maps and lists must have been read
// before.
void sortOutNumbers(StoredIndex& index, const std::map<std::uint32_t, std::string>& ids) {
  const std::uint32_t end = lastOfSpan(index.highest);
  for (const Numbers* numbers : {&index.deleted, &index.vacant}) {
    if (!numbers->empty()) {
      ASSERT_LE(*numbers->rbegin(), end);
    }
  }
  for (const auto& [number, id] : ids) index.inDix.insert(number);

  for (std::uint32_t number = 0; number <= end; ++number) {
    if (index.vacant.contains(number)) {
      ASSERT_FALSE(index.deleted.contains(number) || ids.contains(number)) << number;
    } else if (index.deleted.contains(number)) {
      // The DIX gave word counts for deleted documents too.
      index.wordCounts.erase(number);
    } else {
      ASSERT_TRUE(number <= index.highest && ids.contains(number)) << number;
      // An id missing from the DEX yields 0 here and so fails the comparison.
      ASSERT_EQ(index.dex[ids.at(number)], number) << ids.at(number);
      index.live[ids.at(number)] = number;
      // The update range starts in a new span, so the rest of the primary's last span still
      // belongs to the primary range.
      if (number <= lastOfSpan(index.highestPrimary)) ++index.liveInPrimaryRange;
    }
  }
  // The loop above starts from numbers and would not notice a DEX entry that points to a vacant
  // one.
  for (const auto& [id, number] : index.dex) {
    ASSERT_TRUE(index.live.contains(id) || index.deleted.contains(number)) << id;
  }
}

// Signs on as a query does and compares the bitmaps it gets with the lists. Deleted documents are
// still expected among the existing ones, besides having a bitmap of their own.
void checkFullAccess(KOVEngine& engine, const StoredIndex& index) {
  engine.signOnAndAccess({KOVAccessMode::kQuery});
  const auto bitmapsOf = [&](std::string_view item) {
    AccessBitmapReader reader(engine.controlBlock(), item);
    Numbers numbers;
    for (std::uint32_t span = 0; span <= spanOf(index.highest); ++span) {
      SpanBitmap bitmap;
      reader.read(span, bitmap);
      insertDocuments(span, bitmap, numbers);
    }
    return numbers;
  };
  Numbers existing = index.deleted;
  for (const auto& [id, number] : index.live) existing.insert(number);
  EXPECT_EQ(bitmapsOf(kExistingDocumentsItem), existing);
  EXPECT_EQ(bitmapsOf(kDeletedDocumentsItem), index.deleted);
  engine.signOffAndLeave();
}

}  // namespace

// Both ends are included. A first number above the last gives an empty set.
Numbers numbersFrom(std::uint32_t first, std::uint32_t last) {
  Numbers numbers;
  for (std::uint32_t number = first; number <= last; ++number) numbers.insert(number);
  return numbers;
}

Numbers operator+(Numbers a, const Numbers& b) {
  a.insert(b.begin(), b.end());
  return a;
}

StoredIndex::StoredIndex(const KOVIndexID& id, std::uint16_t position, Generations generations) {
  if (generations.primary == kNoGeneration) return;
  KOVEngine engine;
  SystemCtlBlk& scb = engine.init(generations.primary, generations.update, kDefaultIndexType, id,
                                  position, nullptr);
  engine.signOnAndAccess({KOVAccessMode::kIndexing});
  scb.accessRecord->checksStamps = false;  // the full access below checks them

  std::map<std::uint32_t, std::string> ids;
  Generation primary(scb, 'P');
  primary.readMaps(*this, ids);
  highestPrimary = primary.field(control::kHighestDocument);
  vacant = primary.list(control::kVacantList);

  // The update is read after the primary so that its entries replace older ones for the same id.
  std::optional<Generation> update;
  if (generations.update != kNoGeneration) {
    update.emplace(scb, 'U');
    update->readMaps(*this, ids);
    vacant = vacant + update->list(control::kVacantList);
  }

  // Each generation lists the vacant numbers of its own range, so those were joined above. The
  // deleted numbers of both ranges are taken from the newest generation alone, because an update
  // can delete documents of the primary.
  Generation& newest = update ? *update : primary;
  highest = newest.field(control::kHighestDocument);
  newestStamp = newest.field(control::kStamp);
  deleted = newest.list(control::kDeletedPrimaryList) + newest.list(control::kDeletedUpdateList);
  sortOutNumbers(*this, ids);
  // Has to follow sortOutNumbers, which fills the live documents.
  EXPECT_EQ(newest.field(control::kDocumentCount), live.size());
  EXPECT_EQ(newest.field(control::kDeletedCount), deleted.size());
  engine.signOffAndLeave();

  if (!live.empty()) checkFullAccess(engine, *this);
}

}  // namespace orn::test
