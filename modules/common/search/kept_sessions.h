// Engine sessions kept between searches, which spares each search the opening of the data sets.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "modules/common/search/search_session.h"

namespace orn {

// A kept session is no reader of its generations, so it holds no writer back. It is used again
// only by a search that has been started on the same content. Any thread may call.
class KeptSessions {
 public:
  // A kept session or else a new one, for an index whose search controller has been started.
  std::unique_ptr<SearchSession> take(const KOVSrchIndex& index);
  void keep(std::unique_ptr<SearchSession> session);
  // Ends the kept sessions of an index, and so lets go of its files.
  void forget(const KOVLocation& dataDirectory);

 private:
  using Sessions = std::vector<std::unique_ptr<SearchSession>>;

  // Each has up to 24 files open.
  static constexpr std::size_t kMostKept = 16;

  template <typename Predicate>
  Sessions extract(Predicate shouldGo);

  std::mutex mutex_;
  Sessions kept_;  // the one used last is at the back
};

}  // namespace orn
