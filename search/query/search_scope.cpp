// The entries of a search scope and their packed id lists.
#include "code/headers/search/search_scope.h"

#include <new>

#include "platform/services/errors.h"
#include "search/trace.h"

namespace orn {
namespace {

// Scope entries collect ids and pack them into one byte list, and a scope holds its own clones of
// such entries. Each id becomes a record of a length byte that counts the two header bytes, the
// marker of the entry's class, and the id itself. The document and group classes share this
// packing and differ in the marker. While ids are added, a running size is kept from which
// getIdList later allocates its buffer.
constexpr std::size_t kRecordHeaderSize = 2;
// This is more than the two bytes that packIds writes beside an id, so the running size is an
// upper bound: the id "ABC" counts as 7 bytes and takes 5.
constexpr std::size_t kRoomBesideId = 4;

}  // namespace

void KOVScopeEntryBase::addId(std::string_view id) {
  if (id.size() > kMaxIdLength) raise(Error::BadRequest);
  ids_.emplace_back(id);
  idListSize_ += id.size() + kRoomBesideId;
}

std::size_t KOVScopeEntryBase::packIds(ByteSpan out) const {
  ByteWriter writer(out);
  for (const std::string& id : ids_) {
    writer.byte(kRecordHeaderSize + id.size());
    writer.byte(marker());
    writer.bytes(asBytes(id));
  }
  return writer.position();
}

Bytes KOVScopeEntryBase::getIdList() const {
  if (ids_.empty()) return {};
  // The list is allocated at the upper bound and then cut to the number of bytes that write2DS
  // reports.
  Bytes list(idListSize_);
  list.resize(write2DS(list));
  return list;
}

void KOVDocIDScopeEntry::addDocID(std::string_view id) {
  SearchTrace trace(SearchClass::DocumentScopeEntry, "addDocID");
  trace.note(id, ", length = ", id.size());
  addId(id);
}

void KOVDocIDScopeEntry::addDocID(const KOVVarChar& id) { addDocID(id.view()); }

std::size_t KOVDocIDScopeEntry::write2DS(ByteSpan out) const {
  SearchTrace trace(SearchClass::DocumentScopeEntry, "write2DS");
  return packIds(out);
}

std::unique_ptr<KOVScopeEntryBase> KOVDocIDScopeEntry::clone() const {
  SearchTrace trace(SearchClass::DocumentScopeEntry, "clone");
  return std::make_unique<KOVDocIDScopeEntry>(*this);
}

void KOVDocGroupIDScopeEntry::addDocGroupID(std::string_view id) {
  SearchTrace trace(SearchClass::GroupScopeEntry, "addDocGroupID");
  trace.note(id, ", length = ", id.size());
  addId(id);
}

void KOVDocGroupIDScopeEntry::addDocGroupID(const KOVVarChar& id) { addDocGroupID(id.view()); }

std::size_t KOVDocGroupIDScopeEntry::write2DS(ByteSpan out) const {
  SearchTrace trace(SearchClass::GroupScopeEntry, "write2DS");
  return packIds(out);
}

std::unique_ptr<KOVScopeEntryBase> KOVDocGroupIDScopeEntry::clone() const {
  return std::make_unique<KOVDocGroupIDScopeEntry>(*this);
}

KOVSearchScope& KOVSearchScope::operator=(const KOVSearchScope& other) {
  if (this != &other) {
    for (const auto& entry : other.entries_) add(*entry);
  }
  return *this;
}

void KOVSearchScope::add(const KOVScopeEntryBase& entry) {
  try {
    // The virtual clone keeps the entry's real class, and the scope does not depend on how long
    // the caller's entry lives.
    entries_.push_back(entry.clone());
  } catch (const std::bad_alloc&) {
    raise(Error::ScopeEntryRefused);
  }
}

}  // namespace orn
