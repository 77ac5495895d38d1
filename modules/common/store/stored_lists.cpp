// Streams lists out of and into the data sets DIC, DOX and COX.
#include "modules/common/store/stored_lists.h"

#include <optional>
#include <utility>

#include "modules/common/store/list_cursor.h"

namespace orn {
namespace {

// Turns stored lists into a stream of keys and position groups, and such a stream back into stored
// lists. When reading, nextList moves to the next dictionary key and opens its first span, and
// nextGroup then walks the groups span by span. When writing, ListWriter gathers the groups of one
// span at a time, and finishList yields the entry that goes into the dictionary with the key. Both
// directions handle one list at a time, in the order of the source.
class StoredLists final : public ListSource {
 public:
  StoredLists(SystemCtlBlk& ctl, char generation, NewNumber newNumber)
      : dictionary_(ctl, generation), areas_(ctl), newNumber_(std::move(newNumber)) {}

  bool nextList(std::u16string& key) override {
    // An empty cursor_ means that no list has been read yet, so the first call positions the
    // dictionary and later calls step on from there.
    if (!(cursor_ ? dictionary_.next() : dictionary_.findFirstFrom({}))) return false;
    key = dictionary_.key();
    cursor_.emplace(areas_, dictionary_.list());
    openSpanFrom(0);
    return true;
  }

  bool nextGroup(PositionGroup& group) override {
    while (span_ != kNoSpan) {
      if (!groups_->next()) {
        openSpanFrom(span_ + 1);
        continue;
      }
      // Groups know only their place within the span, so the span's number supplies the rest of
      // the document number.
      const std::uint32_t document = span_ * kDocumentsPerSpan + groups_->index();
      group = {newNumber_ ? newNumber_(document) : document, groups_->packed()};
      // A group whose document is left out has the number 0; the loop then goes on to the next
      // group instead of ending the list.
      if (group.document != 0) return true;
    }
    return false;
  }

 private:
  void openSpanFrom(std::uint32_t from) {
    span_ = cursor_->seek(from);
    // Without a further span the old reader stays behind, but nextGroup tests span_ before it uses
    // it.
    if (span_ != kNoSpan) groups_.emplace(*cursor_);
  }

  KeyReader dictionary_;
  ListReadAreas areas_;
  NewNumber newNumber_;
  std::optional<ListCursor> cursor_;
  std::uint32_t span_ = kNoSpan;
  std::optional<GroupReader> groups_;
};

// Writes one list after the other. The positions of a span go first, since its entry in the
// document list tells where they are.
class ListWriter {
 public:
  ListWriter(SystemCtlBlk& ctl, char generation)
      : ctl_(ctl), dox_(generation, "DOX"), cox_(generation, "COX") {}

  // Groups of one document must follow each other: only the first of them sets the document's bit
  // and adds to the count.
  void add(const PositionGroup& group) {
    const bool beginsDocument = group.document != lastDocument_;
    if (beginsDocument) beginDocument(group.document);
    // The header takes one byte more than the positions, hence the <=: a group of 10 bytes needs
    // 11, so a room of 10 is too small.
    if (groups_.room() <= group.packed.size()) writeGroups();
    const std::uint8_t header = groupHeader(beginsDocument, group.packed.size());
    groups_.addGroups({&header, 1});
    groups_.addGroups(group.packed);
  }

  StoredList finishList() {
    if (!span_.empty()) writeSpan();
    // Otherwise a list that begins with document 7, right after one that ended with 7, would not
    // count it as new.
    lastDocument_ = 0;
    return std::exchange(list_, {});
  }

 private:
  void beginDocument(std::uint32_t document) {
    if (document < lastDocument_) raise(Error::FileRead, "documents out of order");
    // The finished span has to go out before the new document's bit is set, or the bit would land
    // in the wrong span.
    if (!span_.empty() && spanNumberOf(document) != spanNumberOf(lastDocument_)) writeSpan();
    if (span_.empty()) span_.add(spanNumberOf(document));
    setDocument(span_[0].bitmap(), document);
    lastDocument_ = document;
    ++list_.documents;
  }

  void writeGroups() {
    // A span may fill the buffer several times. The first write starts its positions and its place
    // is kept in the span's entry; later writes continue the same list.
    const bool isFirst = span_[0].value() == kNoSpanValue;
    ListPosition position = 0;
    std::uint8_t rc = 0;
    dsapocci(ctl_, cox_, rc, OccurrenceForm::Groups,
             isFirst ? ListWrite::NewList : ListWrite::SameList, groups_, position);
    checkWritten(rc, cox_);
    if (isFirst) span_[0].setValue(position);
    groups_.clear();
  }

  void writeSpan() {
    writeGroups();
    // Only the list's first span sets its position, which the dictionary entry carries; the others
    // are appended to it.
    const bool isFirst = list_.position == kNoList;
    ListPosition position = 0;
    std::uint8_t rc = 0;
    dsapspan(ctl_, dox_, rc, isFirst ? ListWrite::NewList : ListWrite::SameList, span_, position);
    checkWritten(rc, dox_);
    if (isFirst) list_.position = position;
    span_.clear();
  }

  SystemCtlBlk& ctl_;
  DataSetName dox_;
  DataSetName cox_;
  OwnedArea<SpanBuffer> span_;
  OwnedArea<OccurrenceInput> groups_;
  StoredList list_;
  std::uint32_t lastDocument_ = 0;
};

}  // namespace

std::unique_ptr<ListSource> readLists(SystemCtlBlk& ctl, char generation, NewNumber newNumber) {
  for (const auto kind : {"DIC", "DOX", "COX"}) {
    openDataSet(ctl, {generation, kind}, DataSetMode::Read);
  }
  return std::make_unique<StoredLists>(ctl, generation, std::move(newNumber));
}

void writeLists(SystemCtlBlk& ctl, char generation, ListSource& lists,
                const KeepsEmptyList& keepsEmptyList) {
  createDataSet(ctl, {generation, "DIC"});
  createDataSet(ctl, {generation, "COX"});
  KeyWriter dictionary(ctl, generation);
  ListWriter writer(ctl, generation);
  std::u16string lastKept;
  for (std::u16string key; lists.nextList(key);) {
    for (PositionGroup group; lists.nextGroup(group);) writer.add(group);
    const StoredList list = writer.finishList();
    // An empty list has written neither spans nor positions, so skipping its key leaves nothing
    // behind.
    if (list.documents == 0 && !keepsEmptyList(key, lastKept)) continue;
    dictionary.add(key, list);
    // Swapping spares a copy; the old text left in key is replaced by the next call of nextList.
    lastKept.swap(key);
  }
}

}  // namespace orn
