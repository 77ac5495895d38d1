// The pool of kept sessions. They are made and ended outside its lock.
#include "modules/common/search/session_pool.h"

#include <utility>

namespace orn {

// Lends out kept sessions and takes them back under one lock. take() and forget() both use
// extract(), which moves the chosen sessions out of kept_, newest first, and returns them, so that
// they are destroyed only after the lock is released.
template <typename Predicate>
SessionPool::Sessions SessionPool::extract(Predicate shouldGo) {
  Sessions extracted;
  const std::lock_guard lock(mutex_);
  for (auto session = kept_.rbegin(); session != kept_.rend(); ++session) {
    if (shouldGo((*session)->content())) extracted.push_back(std::move(*session));
  }
  std::erase(kept_, nullptr);
  return extracted;
}

std::unique_ptr<SearchSession> SessionPool::take(const KOVSrchIndex& index) {
  AccessedContent wanted(index);
  bool found = false;
  // One that fits, and with it all that are out of date.
  Sessions sessions = extract([&](const AccessedContent& content) {
    // Only the newest session that fits is taken, and equal ones stay. Others on the same data
    // directory go, whether their stamp or their index number differs.
    if (content == wanted) return !std::exchange(found, true);
    return content.dataDirectory == wanted.dataDirectory;
  });
  for (auto& session : sessions) {
    if (session->content() == wanted) return std::move(session);
  }
  return std::make_unique<SearchSession>(index, std::move(wanted));
}

void SessionPool::keep(std::unique_ptr<SearchSession> session) {
  // Declared before the lock, so that the session it receives is destroyed after the lock is
  // released.
  std::unique_ptr<SearchSession> oldest;
  const std::lock_guard lock(mutex_);
  if (kept_.size() == kMostKept) {
    oldest = std::move(kept_.front());
    kept_.erase(kept_.begin());
  }
  kept_.push_back(std::move(session));
}

void SessionPool::forget(const KOVLocation& dataDirectory) {
  extract([&](const AccessedContent& content) {
    return content.dataDirectory == dataDirectory.view();
  });
}

}  // namespace orn
