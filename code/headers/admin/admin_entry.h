// The slot of an index in the shared admin table.
#pragma once

#include <iosfwd>

#include "code/headers/admin/admin_records.h"

namespace orn {

// The admin record twice: the committed copy, which everybody reads, and the working copy, which
// the holder of the index's element lock changes.
//
// A commit holds that lock while it waits for the disk, and searches must not wait with it. So the
// committed copy has a version, which is odd while the copy is being overwritten: a reader without
// the lock can tell whether what it read is whole, and the next holder of the lock can tell that a
// writer was killed halfway.
class KOVShAtEntry {
 public:
  using Version = std::uint32_t;

  void init();  // keeps the index id

  const KOVIndexID& get_indexID() const { return id_; }
  void set_indexID(const KOVIndexID& id) { id_ = id; }
  const KOVIndexID& key() const { return id_; }
  bool operator==(const KOVShAtEntry&) const { return false; }  // entries are found by key only

  // For the holder of the element lock.
  const KOVAtIndexInfo& get_committedInfo() const { return committed_; }
  const KOVAtIndexInfo& get_workingInfo() const { return working_; }
  KOVAtIndexInfo& get_workingInfo() { return working_; }
  void begin() { working_ = committed_; }
  void commit();  // committed copy := working copy
  void finishInterruptedCommit();

  // For anybody. The version changes with every commit.
  Version version() const;
  // False, with `info` undefined, unless `version` was the whole and current one throughout.
  [[nodiscard]] bool copyCommitted(Version version, KOVAtIndexInfo& info) const;

  // `write` puts the working copy and `read` fills the committed one, so that a file which is
  // written before each commit holds the last commit.
  void write(KOVMediaInterface& media) const;
  void read(KOVMediaInterface& media);

 private:
  Version version_ = 0;
  KOVAtIndexInfo committed_;
  KOVIndexID id_;
  KOVAtIndexInfo working_;
};

static_assert(std::is_trivially_copyable_v<KOVShAtEntry>);

// For diagnosis: the index name and the plain fields of the committed copy.
std::ostream& operator<<(std::ostream& out, const KOVShAtEntry& entry);

}  // namespace orn
