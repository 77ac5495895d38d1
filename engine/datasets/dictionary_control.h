// An open DIC or DIL, which sees to it that its calls come in a possible order.
#pragma once

#include "code/eheaders/dictionary.h"
#include "engine/datasets/data_set.h"
#include "engine/datasets/dictionary_format.h"

namespace orn {

enum class DictOperation {
  Create = 0,
  WriteControl = 1,
  WriteWord = 2,
  WriteSecondary = 3,
  WriteLastItems = 4,  // language items or inflections
  OpenRead = 5,
  ReadControl = 6,
  ReadWord = 7,
  ReadLastItems = 8,
};

class DictCtl : public DataSet {
 public:
  // Ends abnormally unless the operation may come now.
  void admit(DictOperation operation, Where where) const;

 protected:
  explicit DictCtl(const Opening& opening);

  // An operation that was refused doesn't count.
  void completed(DictOperation operation) { lastOperation_ = operation; }
  // The third group of every word.
  dictionary::Group lastGroup() const {
    return kind() == DataSetKind::Dic ? dictionary::Group::Language : dictionary::Group::Inflection;
  }

 private:
  DictOperation lastOperation_;
};

// The open dictionary of that name, ready for the operation.
DictCtl& openDictionary(SystemCtlBlk& ctl, DataSetName name, DataSetKind kind,
                        DictOperation operation, DataSet::Where where = DataSet::Where::current());

}  // namespace orn
