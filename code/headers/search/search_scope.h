// The scope of a search: its indexes and, for each, the documents or groups it is limited to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/bytes.h"
#include "platform/services/strings.h"
#include "platform/services/values.h"

namespace orn {

// One index of the scope. Without ids the whole index is searched.
class KOVScopeEntryBase {
 public:
  static constexpr std::size_t kMaxIdLength = 253;
  static constexpr char kDocumentMarker = 'Q';
  static constexpr char kGroupMarker = 'P';

  virtual ~KOVScopeEntryBase() = default;

  // Writes the packed id list and returns its size. `out` must have idListSize() bytes.
  virtual std::size_t write2DS(ByteSpan out) const = 0;
  virtual std::unique_ptr<KOVScopeEntryBase> clone() const = 0;

  // The packed id list; empty without ids. For each id, in the order they were added:
  //
  //   length   1 byte, of the whole record
  //   marker   1 byte
  //   id       length - 2 bytes
  virtual Bytes getIdList() const;

  // kDocumentMarker or kGroupMarker: what the ids name.
  virtual char marker() const = 0;

  // As the client sent them: in any order, perhaps repeated, perhaps empty.
  const std::vector<std::string>& ids() const { return ids_; }

  // Room enough for the packed id list.
  std::size_t idListSize() const { return idListSize_; }

  const KOVIndexID& index() const { return index_; }
  void setIndex(const KOVIndexID& index) { index_ = index; }

  // The query builder's check leaves an entry either usable or with the status that says why its
  // index can't be searched now.
  bool isUsable() const { return usable_; }
  void setUsable() { usable_ = true; }
  std::uint16_t status() const { return status_; }
  void setStatus(std::uint16_t status) { status_ = status; }

 protected:
  explicit KOVScopeEntryBase(const KOVIndexID& index) : index_(index) {}
  KOVScopeEntryBase(const KOVScopeEntryBase&) = default;

  void addId(std::string_view id);
  std::size_t packIds(ByteSpan out) const;

 private:
  KOVIndexID index_;
  std::size_t idListSize_ = 0;
  bool usable_ = false;
  std::uint16_t status_ = 0;
  std::vector<std::string> ids_;
};

class KOVDocIDScopeEntry final : public KOVScopeEntryBase {
 public:
  explicit KOVDocIDScopeEntry(const KOVIndexID& index) : KOVScopeEntryBase(index) {}

  // Raises 116 for an id longer than kMaxIdLength.
  void addDocID(std::string_view id);
  void addDocID(const KOVVarChar& id);

  std::size_t write2DS(ByteSpan out) const override;
  std::unique_ptr<KOVScopeEntryBase> clone() const override;
  char marker() const override { return kDocumentMarker; }
};

class KOVDocGroupIDScopeEntry final : public KOVScopeEntryBase {
 public:
  explicit KOVDocGroupIDScopeEntry(const KOVIndexID& index) : KOVScopeEntryBase(index) {}

  // Raises 116 for an id longer than kMaxIdLength.
  void addDocGroupID(std::string_view id);
  void addDocGroupID(const KOVVarChar& id);

  std::size_t write2DS(ByteSpan out) const override;
  std::unique_ptr<KOVScopeEntryBase> clone() const override;
  char marker() const override { return kGroupMarker; }
};

class KOVSearchScope {
 public:
  using Entries = std::vector<std::unique_ptr<KOVScopeEntryBase>>;

  KOVSearchScope() = default;
  KOVSearchScope(const KOVSearchScope&) = delete;

  // Appends clones of the other's entries: those already here stay.
  KOVSearchScope& operator=(const KOVSearchScope& other);

  // Appends a clone. Raises 416, and stays as it was, when there is no memory for it.
  void add(const KOVScopeEntryBase& entry);

  // In the order of the request. An index that was named twice is here twice.
  const Entries& entries() const { return entries_; }

 private:
  Entries entries_;
};

}  // namespace orn
