// The order of the calls on a dictionary.
#include "engine/datasets/dictionary_control.h"

namespace orn {
namespace {

// Keeps the calls on a dictionary in step by holding the last completed operation and testing the
// next one against it. openDictionary looks up the data set and has admit run the test before
// handing it out; completed later moves the state on.
bool mayFollow(DictOperation next, DictOperation last) {
  using enum DictOperation;
  switch (next) {
    case WriteControl:
      return last == Create;
    case WriteWord:
      // Every word needs at least one secondary and one last item before the next word may come.
      return last == WriteControl || last == WriteLastItems;
    case WriteSecondary:
      return last == WriteWord || last == WriteSecondary;
    case WriteLastItems:
      return last == WriteSecondary || last == WriteLastItems;
    case ReadControl:
      return last == Create || last == OpenRead;
    case ReadWord:
      // Leans on the numbering of DictOperation: the values from OpenRead up are the reading ones.
      return last >= OpenRead;
    case ReadLastItems:
      return last == ReadWord || last == ReadLastItems;
    default:
      return false;
  }
}

std::string numberOf(DictOperation operation) {
  return std::to_string(static_cast<int>(operation));
}

}  // namespace

DictCtl::DictCtl(const Opening& opening)
    : DataSet(opening),
      lastOperation_(mode() == DataSetMode::Read ? DictOperation::OpenRead
                                                 : DictOperation::Create) {}

void DictCtl::admit(DictOperation operation, Where where) const {
  if (hasFailed()) abend("DS012", where);
  if (mayFollow(operation, lastOperation_)) return;
  // A word put straight after Create on data set ABCD gives 0ABCD2.1234567.
  const std::string insert =
      numberOf(lastOperation_) + std::string(name().view()) + numberOf(operation) + ".1234567";
  g_abend_func(ctl(), "DS013", insert, where);
}

DictCtl& openDictionary(SystemCtlBlk& ctl, DataSetName name, DataSetKind kind,
                        DictOperation operation, DataSet::Where where) {
  auto* dictionary = static_cast<DictCtl*>(findDataSet(ctl, name, kind, Names::Logical, where));
  if (dictionary == nullptr) g_abend_func(ctl, "DS004", name.view(), where);
  dictionary->admit(operation, where);
  return *dictionary;
}

}  // namespace orn
