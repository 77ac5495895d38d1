// Resolves a scope through the DEX maps, before the search, so that it also limits the count.
#include "modules/common/search/scope.h"

#include <set>
#include <string>

#include "code/eheaders/id_maps.h"

namespace orn {
namespace {

// Collects the live documents behind a list of document ids or group names. Ids are looked up in
// batches through XDEX; a group is first looked up as an id of its own and then read as a range
// from the DEX map of each generation. Both ways share one buffer and add to one set, which take()
// moves out at the end, so a resolver serves a single scope.
constexpr char kGroupSeparator = '\\';
constexpr std::size_t kBufferSize = 8192;

class ScopeResolver {
 public:
  explicit ScopeResolver(IndexReader& index) : index_(index) {}

  void addDocuments(const std::set<std::string_view>& ids) {
    buffer_.clear();
    // The inner loop stops at the first id that add() turns down, and the next round begins with
    // that same id.
    for (auto id = ids.begin(); id != ids.end();) {
      while (id != ids.end() && buffer_.add(*id)) ++id;
      read("XDEX", std::nullopt);
      for (const IdMapEntry& entry : buffer_) addIfLive(entry.number);
      buffer_.clear();
    }
  }

  void addGroup(std::string_view name) {
    std::string prefix(name);
    if (!prefix.ends_with(kGroupSeparator)) prefix += kGroupSeparator;
    // No id can begin with a prefix that is longer than an id may be.
    if (prefix.size() > KOVDocumentID::kCapacity) return;
    // Browsing starts behind the id it is given.
    addDocuments({prefix});
    for (const char generation : index_.generations()) addIdsAfter({generation, "DEX"}, prefix);
  }

  DocumentSet take() { return std::move(documents_); }

 private:
  void addIdsAfter(DataSetName map, const std::string& prefix) {
    // The walk through the map before may have returned early and left entries here.
    buffer_.clear();
    read(map, std::nullopt);  // an empty lookup revives a map that was read to its end
    std::string last = prefix;
    for (read(map, last); !buffer_.empty(); read(map, last)) {
      for (const IdMapEntry& entry : buffer_) {
        if (!entry.id.starts_with(prefix)) return;
        // Ids have to ascend strictly. Without this check, a map that repeats an id could keep the
        // loop going forever.
        if (entry.id <= last) raiseDamaged(map);
        addIfLive(entry.number);
        last = entry.id;
      }
    }
  }

  void read(DataSetName map, std::optional<std::string_view> after) {
    std::uint8_t rc = 0;
    dsagexin(index_.controlBlock(), map, rc, after, buffer_, IdOrder::Ascending);
    checkRead(rc, map);
  }

  void addIfLive(std::uint32_t document) {
    if (index_.liveDocuments().contains(document)) documents_.add(document);
  }

  IndexReader& index_;
  OwnedArea<DexBuffer> buffer_{kBufferSize};
  DocumentSet documents_;
};

}  // namespace

DocumentSet documentsInScope(IndexReader& index, const KOVScopeEntryBase& scope) {
  ScopeResolver resolver(index);
  // The set drops duplicates and puts the ids in ascending order.
  const std::set<std::string_view> ids(scope.ids().begin(), scope.ids().end());
  if (scope.marker() == KOVScopeEntryBase::kDocumentMarker) {
    resolver.addDocuments(ids);
  } else {
    for (const std::string_view group : ids) resolver.addGroup(group);
  }
  return resolver.take();
}

}  // namespace orn
