// Storing the result of a query, and reading a page of it.
#include "code/eheaders/query_records.h"

#include <algorithm>

#include "code/eheaders/session_data.h"
#include "engine/session/query_layout.h"

namespace orn {
namespace {

// Writes a query's result as session-data records and reads a page of one back from the request
// area. Storing goes in a fixed order: the result header, the list header with the total, then the
// entries in numbered blocks. Each record gets its key written into it just before it is put, and
// the first failure ends the work, with the earlier records left stored.
bool store(SystemCtlBlk& scb, const SessionKey& key, ByteSpan record) {
  key.writeHeader(record);
  return !sdmput(scb, record).failed();
}

// Takes at most 250 entries. The block is always stored at its full 3032 bytes, 32 + 250 * 12, and
// zeros fill whatever the entries do not reach.
bool storeBlock(SystemCtlBlk& scb, const SessionKey& key, std::span<const ResultEntry> entries) {
  std::array<std::uint8_t, document_list::kBlockSize> block{};
  std::size_t offset = document_list::kEntries;
  for (const ResultEntry& entry : entries) {
    ByteWriter out(ByteSpan(block).subspan(offset));
    out.le<std::uint32_t>(entry.document);
    out.le<std::uint32_t>(entry.value);
    out.byte(entry.flag);
    offset += result_entry::kSize;
  }
  return store(scb, key, block);
}

}  // namespace

bool storeQueryResult(SystemCtlBlk& scb, std::uint16_t query, const ResultSummary& summary,
                      std::span<const ResultEntry> entries) {
  // Block numbers have 16 bits and start at 1, so 65,535 blocks of 250 entries are the limit. It
  // also keeps the total within its 32-bit field.
  if (entries.size() > document_list::kMostEntries) return false;

  std::array<std::uint8_t, result_header::kSize> header{};
  storeBytes(header, result_header::kLabel, summary.label);
  if (!store(scb, SessionKey::block(query, result_header::kItem), header)) return false;

  const SessionKey list = SessionKey::block(query, document_list::kItem);
  std::array<std::uint8_t, document_list::kHeaderSize> listHeader{};
  storeLE<std::uint32_t>(listHeader, document_list::kValue, summary.value);
  storeLE<std::uint32_t>(listHeader, document_list::kEntryCount, entries.size());
  if (!store(scb, list, listHeader)) return false;

  // 600 entries make blocks 1, 2 and 3 with 250, 250 and 100. An empty result stores the two
  // headers and no block.
  for (std::uint16_t block = 1; !entries.empty(); ++block) {
    const std::size_t count = std::min(entries.size(), document_list::kEntriesPerBlock);
    if (!storeBlock(scb, list.withBlock(block), entries.first(count))) return false;
    entries = entries.subspan(count);
  }
  return true;
}

std::uint16_t ResultPage::query() const {
  return loadLE<std::uint16_t>(area_, result_page::kQuery);
}

ResultSummary ResultPage::summary() const {
  ResultSummary summary{.value = loadLE<std::uint32_t>(area_, result_page::kValue)};
  storeBytes(summary.label, 0, slice(area_, result_page::kLabel, summary.label.size()));
  return summary;
}

std::uint32_t ResultPage::totalEntries() const {
  return loadLE<std::uint32_t>(area_, result_page::kTotalEntries);
}

std::uint32_t ResultPage::count() const {
  return loadLE<std::uint32_t>(area_, result_page::kCount);
}

// The index must be below count(); it is not tested here. Entry 2 starts at 96 + 2 * 12 = 120.
// Braces evaluate their initializers from left to right, so the fields are read in the order they
// lie in.
ResultEntry ResultPage::operator[](std::size_t index) const {
  const std::size_t offset = result_page::kEntries + index * result_entry::kSize;
  ByteReader in(slice(area_, offset, result_entry::kUsedSize));
  return {.document = in.le<std::uint32_t>(), .value = in.le<std::uint32_t>(), .flag = in.byte()};
}

}  // namespace orn
