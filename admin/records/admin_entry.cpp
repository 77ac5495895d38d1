// The slot of an index in the shared admin table.
#include "code/headers/admin/admin_entry.h"

#include <ostream>

namespace orn {
namespace {

using Word [[gnu::may_alias]] = std::uint32_t;
static_assert(sizeof(KOVAtIndexInfo) % sizeof(Word) == 0);
static_assert(alignof(KOVAtIndexInfo) == alignof(Word));

// For a source that may be overwritten meanwhile, or a target that may be read. Every word is
// ordered against the accesses to the version around the copy.
void copyWordByWord(const KOVAtIndexInfo& from, KOVAtIndexInfo& to) {
  const auto* source = reinterpret_cast<const Word*>(&from);
  auto* target = reinterpret_cast<Word*>(&to);
  for (std::size_t i = 0; i < sizeof(KOVAtIndexInfo) / sizeof(Word); ++i) {
    __atomic_store_n(target + i, __atomic_load_n(source + i, __ATOMIC_ACQUIRE), __ATOMIC_RELEASE);
  }
}

bool isHalfWritten(KOVShAtEntry::Version version) { return version % 2 != 0; }

}  // namespace

void KOVShAtEntry::init() {
  committed_.init();
  working_.init();
}

KOVShAtEntry::Version KOVShAtEntry::version() const {
  return __atomic_load_n(&version_, __ATOMIC_SEQ_CST);
}

void KOVShAtEntry::commit() {
  const Version halfWritten = version() | 1;
  __atomic_store_n(&version_, halfWritten, __ATOMIC_SEQ_CST);
  copyWordByWord(working_, committed_);
  __atomic_store_n(&version_, halfWritten + 1, __ATOMIC_SEQ_CST);
}

void KOVShAtEntry::finishInterruptedCommit() {
  // Nobody has had the lock since the writer died, so its working copy is still there.
  if (isHalfWritten(version())) commit();
}

bool KOVShAtEntry::copyCommitted(Version expected, KOVAtIndexInfo& info) const {
  if (isHalfWritten(expected)) return false;
  copyWordByWord(committed_, info);
  return version() == expected;
}

void KOVShAtEntry::write(KOVMediaInterface& media) const {
  working_.write(media);
  id_.write(media);
}

void KOVShAtEntry::read(KOVMediaInterface& media) {
  committed_.read(media);
  id_.read(media);
}

std::ostream& operator<<(std::ostream& out, const KOVShAtEntry& entry) {
  const KOVAtIndexInfo& info = entry.get_committedInfo();
  return out << "=============== KOVShAtEntry ==================\n"
             << " index name          : " << entry.get_indexID().view() << '\n'
             << "_primary :" << int{info.get_primary()} << '\n'
             << "_secondary : " << int{info.get_secondary()} << '\n'
             << "_feature   : " << int{info.get_feature()} << '\n'
             << "_docErrorCount : " << info.get_docErrorCount() << '\n'
             << "_primaryDocCount : " << info.get_primaryDocCount() << '\n'
             << "_secondaryDocCount : " << info.get_secondaryDocCount() << '\n'
             << "_type : " << int{info.get_indexType()} << '\n'
             << "_indexFlags : " << info.get_indexFlags() << '\n'
             << "_ccsid: " << info.get_ccsid() << '\n';
}

}  // namespace orn
