// The names of an instance's indexes, as they go into a reply.
#pragma once

#include <vector>

#include "platform/services/values.h"

namespace orn {

class KOVBuffer;

class KOVIndexListEntry : public KOVIndexID {
 public:
  KOVIndexListEntry(const KOVIndexID& id, const KOVLibID& libraryID)
      : KOVIndexID(id), libraryID_(libraryID) {}

  const KOVLibID& get_libraryID() const { return libraryID_; }

 private:
  KOVLibID libraryID_;
};

class KOVIndexList {
 public:
  void add(const KOVIndexListEntry& entry) { entries_.push_back(entry); }
  const std::vector<KOVIndexListEntry>& entries() const { return entries_; }

  // One group for each index: its name and, unless that is empty, its library id.
  void write(KOVBuffer& reply) const;

 private:
  std::vector<KOVIndexListEntry> entries_;
};

}  // namespace orn
