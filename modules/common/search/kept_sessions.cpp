// The pool of kept sessions. They are made and ended outside its lock.
#include "modules/common/search/kept_sessions.h"

#include <utility>

namespace orn {

template <typename Predicate>
KeptSessions::Sessions KeptSessions::extract(Predicate shouldGo) {
  Sessions extracted;
  for (auto session = kept_.rbegin(); session != kept_.rend(); ++session) {
    if (shouldGo((*session)->content())) extracted.push_back(std::move(*session));
  }
  std::erase(kept_, nullptr);
  return extracted;
}

std::unique_ptr<SearchSession> KeptSessions::take(const KOVSrchIndex& index) {
  AccessedContent wanted(index);
  bool found = false;
  // One that fits, and with it all that are out of date.
  Sessions sessions;
  std::uint64_t forgets = 0;
  {
    const std::lock_guard lock(mutex_);
    sessions = extract([&](const AccessedContent& content) {
      if (content == wanted) return !std::exchange(found, true);
      return content.dataDirectory == wanted.dataDirectory;
    });
    // Read before the files are opened, so that a forget while they are opened counts too.
    forgets = forgets_;
  }
  std::unique_ptr<SearchSession> lent;
  for (auto& session : sessions) {
    if (session->content() == wanted) lent = std::move(session);
  }
  if (!lent) lent = std::make_unique<SearchSession>(index, std::move(wanted));
  lent->lentAfterForgets_ = forgets;
  return lent;
}

// While the session was in use, a delete or a clear may have removed its files, which it would then
// hold open for as long as it is kept. A forget of any index ends it: that costs one opening.
void KeptSessions::keep(std::unique_ptr<SearchSession> session) {
  std::unique_ptr<SearchSession> ended;
  const std::lock_guard lock(mutex_);
  if (session->lentAfterForgets_ != forgets_) {
    ended = std::move(session);
    return;
  }
  if (kept_.size() == kMostKept) {
    ended = std::move(kept_.front());
    kept_.erase(kept_.begin());
  }
  kept_.push_back(std::move(session));
}

void KeptSessions::forget(const KOVLocation& dataDirectory) {
  Sessions ended;
  const std::lock_guard lock(mutex_);
  ++forgets_;
  ended = extract([&](const AccessedContent& content) {
    return content.dataDirectory == dataDirectory.view();
  });
}

}  // namespace orn
