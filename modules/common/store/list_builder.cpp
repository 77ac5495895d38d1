// Every generation is written in one pass, as the merge of what it replaces and what is new.
#include "modules/common/store/list_builder.h"

#include <functional>
#include <utility>

#include "modules/common/store/data_set_calls.h"
#include "modules/common/store/stored_lists.h"

namespace orn {

void ListBuilder::startCollectionExit() { inverter_.emplace(controlBlock()); }

// The engine expects a word index to have made the DOX by now, but makes that of an n-gram index
// itself, later on.
void ListBuilder::endCollectionExit1(Pavseqrb&, Pavseqrb&) {
  if (isNgramIndex(indexType())) return;
  createDataSet(controlBlock(), {targetGeneration(), "DOX"});
  writeCollection();
}

void ListBuilder::endCollectionExit4(Pavseqrb&, Pavseqrb&) {
  if (!isNgramIndex(indexType())) return;
  openDataSet(controlBlock(), {targetGeneration(), "DOX"}, DataSetMode::Write);
  writeCollection();
}

void ListBuilder::reorgExit1(Pavrcpo&, ReasonId&, Pavalct&) {
  const auto newNumber = [&numbers = renumbering()](std::uint32_t document) {
    return numbers.newNumber(document);
  };
  ListSources sources;
  sources.push_back(readLists(controlBlock(), 'P', newNumber));
  if (hasUpdate()) sources.push_back(readLists(controlBlock(), 'U', newNumber));
  openDataSet(controlBlock(), {targetGeneration(), "DOX"}, DataSetMode::Write);
  writeGeneration(std::move(sources));
}

void ListBuilder::writeCollection() {
  ListSources sources = inverter_->finish();
  if (hasUpdate()) sources.insert(sources.begin(), readLists(controlBlock(), 'U'));
  writeGeneration(std::move(sources));
  inverter_.reset();
}

void ListBuilder::writeGeneration(ListSources sources) {
  writeLists(controlBlock(), targetGeneration(), *merge(std::move(sources)),
             std::bind_front(&ListBuilder::keepsEmptyList, this));
  createDataSet(controlBlock(), {targetGeneration(), "CAN"});
  createDataSet(controlBlock(), {targetGeneration(), "FIX"});
  closeDataSets(controlBlock());
  listsWritten();
}

}  // namespace orn
