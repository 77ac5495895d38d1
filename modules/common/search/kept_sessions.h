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
  // A session that was in use while files were forgotten is ended instead.
  void keep(std::unique_ptr<SearchSession> session);
  // Ends the kept sessions of an index, and so lets go of its files. Those in use are ended when
  // they are given back.
  void forget(const KOVLocation& dataDirectory);

 private:
  using Sessions = std::vector<std::unique_ptr<SearchSession>>;

  // Each has up to 24 files open.
  static constexpr std::size_t kMostKept = 16;

  // With the lock held.
  template <typename Predicate>
  Sessions extract(Predicate shouldGo);

  std::mutex mutex_;
  Sessions kept_;  // the one used last is at the back
  std::uint64_t forgets_ = 0;
};

}  // namespace orn
