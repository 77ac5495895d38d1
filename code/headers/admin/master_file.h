// The master file "ornmastr.dat", and the shared index of where its records are.
#pragma once

#include <functional>

#include "code/headers/admin/master_entry.h"
#include "code/headers/admin/master_header.h"
#include "platform/services/list_file.h"

namespace orn {

class KOVShMtFileIndexEntry {
 public:
  KOVShMtFileIndexEntry() = default;
  KOVShMtFileIndexEntry(const KOVIndexID& id, std::int32_t offset, bool used)
      : indicator_(used ? 1 : 0), offset_(offset), indexID_(id) {}
  void init() { *this = KOVShMtFileIndexEntry(indexID_, 0, false); }

  // 1 when the entry describes a record of the file, 0 when it may be reused.
  std::int16_t get_indicator() const { return indicator_; }
  void markUsed() { indicator_ = 1; }
  void markFree() { indicator_ = 0; }

  const KOVIndexID& key() const { return indexID_; }
  const KOVIndexID& get_indexID() const { return indexID_; }
  std::int32_t get_offset() const { return offset_; }
  std::uint16_t get_slot() const { return slot_; }
  void set_indexID(const KOVIndexID& id) { indexID_ = id; }
  void set_offset(std::int32_t offset) { offset_ = offset; }
  void set_slot(std::uint16_t slot) { slot_ = slot; }

  bool operator==(const KOVShMtFileIndexEntry& other) const { return indexID_ == other.indexID_; }

 private:
  std::int16_t indicator_ = 0;
  std::int32_t offset_ = 0;
  KOVIndexID indexID_;
  std::uint16_t slot_ = 0;
};

std::ostream& operator<<(std::ostream& out, const KOVShMtFileIndexEntry& entry);

using MasterFileIndex = KOVShSeq<KOVShMtFileIndexEntry, KOVIndexID>;

// A list file: a KOVShMtHeaderEntry, then one KOVShMtEntry for each index in order of creation.
// Used under the master mutex.
class KOVMtFile final : public KOVListFile {
 public:
  KOVMtFile();
  KOVMtFile(const KOVLocation& location, std::string_view name) : KOVListFile(location, name) {}

  void create();
  void compress() { iCompress(); }

  // On the open file.
  void skipHeader() { iSkipHeader(); }
  // Whether a record of that entry's name is there and not marked removed.
  bool find(const KOVShMtEntry& entry);

  // The rest open and close the file themselves. What they cannot read is 1002, what they cannot
  // write 1003, and what they have written is on disk when they return.
  KOVShMtHeaderEntry readHeader();
  KOVShMtEntry readEntry(std::int32_t offset);
  // Every record, in order. `isValid` tells the visitor whether the record is marked removed.
  void forEachEntry(const std::function<void(const KOVShMtEntry&, std::int32_t offset)>& visit);
  // Returns the record's offset. After a failure the file does not hold the entry.
  std::int32_t appendEntry(const KOVShMtEntry& entry);
  void rewriteEntry(const KOVShMtEntry& entry, std::int32_t offset);
  void removeEntry(std::int32_t offset);

 private:
  auto closeOnExit();
  void finishWrite(bool written);
  void cutOff(std::int32_t offset) const;
};

}  // namespace orn
