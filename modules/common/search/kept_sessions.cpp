// The pool of kept sessions. They are made and ended outside its lock.
#include "modules/common/search/kept_sessions.h"

#include <utility>

namespace orn {

template <typename Predicate>
KeptSessions::Sessions KeptSessions::extract(Predicate shouldGo) {
  Sessions extracted;
  const std::lock_guard lock(mutex_);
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
  Sessions sessions = extract([&](const AccessedContent& content) {
    if (content == wanted) return !std::exchange(found, true);
    return content.dataDirectory == wanted.dataDirectory;
  });
  for (auto& session : sessions) {
    if (session->content() == wanted) return std::move(session);
  }
  return std::make_unique<SearchSession>(index, std::move(wanted));
}

void KeptSessions::keep(std::unique_ptr<SearchSession> session) {
  std::unique_ptr<SearchSession> oldest;
  const std::lock_guard lock(mutex_);
  if (kept_.size() == kMostKept) {
    oldest = std::move(kept_.front());
    kept_.erase(kept_.begin());
  }
  kept_.push_back(std::move(session));
}

void KeptSessions::forget(const KOVLocation& dataDirectory) {
  extract([&](const AccessedContent& content) {
    return content.dataDirectory == dataDirectory.view();
  });
}

}  // namespace orn
