// Result lists: what a search found in each index. They write the reply, whose layout
// docs/protocol-search.md draws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "code/headers/search/found_document_list.h"
#include "code/headers/search/internal_query.h"
#include "code/template/ref_count_link.h"
#include "platform/services/values.h"

namespace orn {

// For each query term, the number of documents that hold it.
class KOVDocFreqList {
 public:
  void add(std::uint16_t termKey, std::uint32_t frequency) {
    pairs_.push_back({termKey, frequency});
  }

  void write(KOVBuffer& reply) const;

 private:
  struct Pair {
    std::uint16_t termKey;
    std::uint32_t frequency;
  };
  std::vector<Pair> pairs_;
};

// The part of a result that only the module sets.
struct InternalResult {
  std::uint32_t moduleWord = 0;
  std::uint32_t hitCount = 0;  // the documents that the list has, or will get in slices
};

// The result of one index, with all its documents in memory.
class KOVSRL {
 public:
  explicit KOVSRL(KOVQZEnvironment& environment);
  KOVSRL(const KOVSRL&) = delete;
  KOVSRL& operator=(const KOVSRL&) = delete;
  virtual ~KOVSRL() = default;

  // The documents one by one, then null. Raises 417 while some are still to be fetched.
  virtual const KOVFoundDocument* getNextDocument();

  // The number delivered: 0 for a list with a status, else 417 while some are still to be fetched.
  std::uint32_t getNumberOfDocuments() const;

  // The whole reply of a search of this index alone; its group in that reply; its documents.
  void write(KOVBuffer& reply);
  void writeIndexRelatedData(KOVBuffer& reply);
  virtual void writeDIDList(KOVBuffer& reply);

  const KOVIndexID& index() const { return index_; }
  void setIndex(const KOVIndexID& index) { index_ = index; }

  // 0, or the code that says why the index was not searched.
  std::uint16_t status() const { return status_; }
  void setStatus(std::uint16_t status) { status_ = status; }

  // Neither is ever null, and the setters take no null.
  KOVFoundDocumentList* get_pDocumentList() { return documents_.get(); }
  void set_pDocumentList(std::unique_ptr<KOVFoundDocumentList> documents);
  InternalResult* get_pIntSRL() { return result_.get(); }
  void set_pIntSRL(std::unique_ptr<InternalResult> result) { result_ = std::move(result); }

  // The list shares the internal query, which may then add its own items to the reply.
  KOVIntQueryInterface* get_pIntQuery() const { return query_.get(); }
  void set_pIntQuery(KOVIntQueryInterface* query) { query_ = KOVRefCountLink(query); }

  // Made by the first call. The reply has a frequency group only if there was one.
  KOVDocFreqList* get_pDocFreqList();

  // Kept for the module; never written.
  std::array<std::string, 2>& moduleTexts() { return moduleTexts_; }

 protected:
  bool complete_ = true;

 private:
  void writeHits(KOVBuffer& reply);
  void requireComplete() const;

  KOVIndexID index_;
  std::unique_ptr<InternalResult> result_;
  KOVRefCountLink<KOVIntQueryInterface> query_;
  std::unique_ptr<KOVFoundDocumentList> documents_;
  std::size_t cursor_ = 0;
  std::uint16_t status_ = 0;
  std::optional<KOVDocFreqList> frequencies_;
  std::array<std::string, 2> moduleTexts_;
};

// A result that fetches its documents from the internal query, a slice at a time, as it writes
// them. With a hit count above 0 it needs set_pIntQuery.
class KOVSessionBoundSRL final : public KOVSRL {
 public:
  static constexpr std::uint32_t kSliceSize = 100;

  explicit KOVSessionBoundSRL(KOVQZEnvironment& environment);

  // Always null.
  const KOVFoundDocument* getNextDocument() override { return nullptr; }
  void writeDIDList(KOVBuffer& reply) override;

  // Replaces the documents by the next `count` (at least 1) or fewer. False when none are left.
  bool getNextSlice(std::uint32_t count);

 private:
  std::uint32_t fetched_ = 0;
};

// The results of a search of several indexes.
class KOVListOfSRLs {
 public:
  void addSRL(std::unique_ptr<KOVSRL> list) { lists_.push_back(std::move(list)); }

  // The whole reply.
  void write(KOVBuffer& reply);

  // Its two halves, for a caller that has written the start of Item::IndexGroup itself: the
  // group of every list; the end of that group, and the global data.
  void writeIndexData(KOVBuffer& reply);
  void writeGlobalData(KOVBuffer& reply);

  // The sum of getNumberOfDocuments.
  std::uint32_t getDocumentCount() const;

  // The next document of the current list, or else the first of the next list (null if that has
  // none). Raises 460 when there is no list left.
  const KOVFoundDocument* getNextDocument();

 private:
  KOVSRL& currentList() const;

  std::vector<std::unique_ptr<KOVSRL>> lists_;
  std::size_t cursor_ = 0;
};

}  // namespace orn
