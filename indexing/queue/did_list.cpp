// Requests to index or to delete a document, and lists of them.
#include "code/headers/indexing/did_list.h"

namespace orn {
namespace {

// A packed request: the action, the length of the id, the id.
constexpr std::size_t kAction = 0;
constexpr std::size_t kIdLength = 1;
constexpr std::size_t kId = 2;

}  // namespace

void KOVDIDListEntry::write(KOVMediaInterface& media) const {
  id_.write(media);
  media.put(static_cast<std::uint32_t>(action_));
}

void KOVDIDListEntry::read(KOVMediaInterface& media) {
  id_.read(media);
  action_ = static_cast<DocumentAction>(media.get<std::uint32_t>());
}

KOVDIDListEntry KOVDIDSequence::Iterator::operator*() const {
  return {KOVDocumentID(asText(rest_.subspan(kId, rest_[kIdLength]))),
          static_cast<DocumentAction>(rest_[kAction])};
}

KOVDIDSequence::Iterator& KOVDIDSequence::Iterator::operator++() {
  rest_ = rest_.subspan(kId + rest_[kIdLength]);
  return *this;
}

KOVDIDSequence::KOVDIDSequence(std::initializer_list<KOVDIDListEntry> entries) {
  for (const KOVDIDListEntry& entry : entries) add(entry);
}

void KOVDIDSequence::add(const KOVDocumentID& id, DocumentAction action) {
  static_assert(KOVDocumentID::kCapacity <= UINT8_MAX);
  packed_.push_back(static_cast<std::uint8_t>(action));
  packed_.push_back(static_cast<std::uint8_t>(id.get_length()));
  appendBytes(packed_, asBytes(id.view()));
  ++size_;
}

}  // namespace orn
