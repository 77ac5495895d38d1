// The allocation table: the storage blocks of one collection or reorganisation.
#pragma once

#include <vector>

#include "platform/services/engine_services.h"

namespace orn {

enum class KovAllocationType : char {
  Run = 'A',   // lives as long as the run
  Step = 'B',  // is freed when the step that took it has returned
};

// Owns the blocks recorded in it, and must not outlive their control block.
class Pavalct {
 public:
  explicit Pavalct(EngineContext& context) { init(context); }

  // Frees every block and starts afresh.
  void init(EngineContext& context) {
    context_ = &context;
    entries_.clear();
    entries_.reserve(kGrowth);
  }

  // Takes over a block of the storage manager.
  void setValues(std::size_t size, KovAllocationType type, void* block) {
    Entry entry{size, StoragePtr<void>(block), type};
    if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.size() + kGrowth);
    entries_.push_back(std::move(entry));
  }

  // A new zero-filled block that is recorded here; empty when storage is short.
  ByteSpan take(std::size_t size, KovAllocationType type) {
    void* block = g_eye_calloc(*context_, size, {});
    if (block == nullptr) return {};
    setValues(size, type, block);
    return {static_cast<std::uint8_t*>(block), size};
  }

  // The same for a record; null when storage is short.
  template <typename Record>
  Record* make(KovAllocationType type) {
    static_assert(std::is_trivially_destructible_v<Record>);
    void* block = take(sizeof(Record), type).data();
    return block == nullptr ? nullptr : std::construct_at(static_cast<Record*>(block));
  }

  void release(KovAllocationType type) {
    std::erase_if(entries_, [type](const Entry& entry) { return entry.type == type; });
  }
  std::size_t count() const { return entries_.size(); }

 private:
  static constexpr std::size_t kGrowth = 30;

  struct Entry {
    std::size_t size;
    StoragePtr<void> block;
    KovAllocationType type;
  };

  EngineContext* context_ = nullptr;
  std::vector<Entry> entries_;
};

}  // namespace orn
