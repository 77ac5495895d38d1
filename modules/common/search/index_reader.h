// An accessed index as queries read it: both generations as one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "code/eheaders/system_control_block.h"
#include "modules/common/search/ranking.h"
#include "modules/common/store/list_cursor.h"

namespace orn {

// It stays with the engine session, so what it has worked out serves every later query.
class IndexReader final : public ModuleState {
 public:
  // The reader of a session with a full access; made by the first call.
  static IndexReader& of(SystemCtlBlk& ctl);
  explicit IndexReader(SystemCtlBlk& ctl);

  SystemCtlBlk& controlBlock() const { return areas_.ctl; }
  // 'P', and 'U' if there is an update generation.
  std::string_view generations() const { return generations_; }

  const DocumentSet& liveDocuments() const { return live_; }
  std::uint32_t liveCount() const { return liveCount_; }
  // Whether the lists hold documents that are not live.
  bool hasDeletedDocuments() const { return hasDeleted_; }
  const DocumentLengths& lengths();

  // A query may open so many lists; more are error 425.
  static constexpr std::uint32_t kMostLists = 1 << 19;
  void startQuery() { openedLists_ = 0; }

  enum class Choice { Take, Skip, Stop };
  using Chooser = std::function<Choice(std::u16string_view key)>;

  // Each adds cursors to `lists`: for one key, or for those chosen among the keys with a prefix.
  void openLists(std::u16string_view key, std::vector<ListCursor>& lists);
  void openLists(std::u16string_view prefix, const Chooser& choose, std::vector<ListCursor>& lists);

  // Whether a live document is in the key's list in either generation. It opens no list that
  // counts against kMostLists.
  bool holdsLiveDocument(std::u16string_view key);

 private:
  void readLiveDocuments();
  DocumentLengths readLengths();
  void open(const StoredList& list, std::vector<ListCursor>& lists);

  ListReadAreas areas_;
  std::string_view generations_;
  std::vector<KeyReader> dictionaries_;
  DocumentSet live_;
  std::uint32_t liveCount_ = 0;
  bool hasDeleted_ = false;
  std::optional<DocumentLengths> lengths_;
  std::uint32_t openedLists_ = 0;
};

}  // namespace orn
