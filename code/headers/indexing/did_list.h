// Requests to index or to delete a document, and lists of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "platform/services/persistency.h"
#include "platform/services/time.h"
#include "platform/services/values.h"

namespace orn {

enum class DocumentAction : std::uint8_t { Delete = 0xC4, AddOrReplace = 0xC6 };

// On a medium: the id, then the action in 32 bits.
class KOVDIDListEntry : public KOVPersistency {
 public:
  KOVDIDListEntry() = default;
  KOVDIDListEntry(const KOVDocumentID& id, DocumentAction action) : action_(action), id_(id) {}

  const KOVDocumentID& get_DID() const { return id_; }
  void set_DID(const KOVDocumentID& id) { id_ = id; }
  DocumentAction get_action() const { return action_; }
  void set_action(DocumentAction action) { action_ = action; }

  void write(KOVMediaInterface& media) const override;
  void read(KOVMediaInterface& media) override;

 private:
  DocumentAction action_ = DocumentAction::AddOrReplace;
  KOVDocumentID id_;
};

// A request as the queue hands it out: with the time of its batch, which is not persistent.
class KOVInternalDIDListEntry : public KOVDIDListEntry {
 public:
  using KOVDIDListEntry::KOVDIDListEntry;

  const KOVTime16& get_time() const { return time_; }
  void set_time(const KOVTime16& time) { time_ = time; }

 private:
  KOVTime16 time_;
};

// Requests in the order in which they were added. A list may name every document of an index, so
// it keeps them packed, and gives out copies.
class KOVDIDSequence {
 public:
  class Iterator {
   public:
    explicit Iterator(ByteView rest) : rest_(rest) {}

    KOVDIDListEntry operator*() const;
    Iterator& operator++();
    bool operator==(const Iterator& other) const { return rest_.size() == other.rest_.size(); }

   private:
    ByteView rest_;
  };

  KOVDIDSequence() = default;
  KOVDIDSequence(std::initializer_list<KOVDIDListEntry> entries);

  void add(const KOVDocumentID& id, DocumentAction action);
  void add(const KOVDIDListEntry& entry) { add(entry.get_DID(), entry.get_action()); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Iterator begin() const { return Iterator(packed_); }
  Iterator end() const { return Iterator({}); }

 private:
  Bytes packed_;
  std::size_t size_ = 0;
};

using KOVDIDList = KOVDIDSequence;

}  // namespace orn
