// An open data set: what the readers and writers of all kinds have in common.
#pragma once

#include <source_location>

#include "code/eheaders/access_record.h"
#include "code/eheaders/caller_area.h"
#include "code/eheaders/index_handler.h"
#include "code/eheaders/system_control_block.h"
#include "engine/datasets/data_set_table.h"

namespace orn {

// A record of a kind without a key file begins with
//
//   0  its number, from 1      4  the number of bytes behind this field (2 bytes)      6  stamp
namespace relative {
inline constexpr std::size_t kNumber = 0;
inline constexpr std::size_t kLength = 4;
inline constexpr std::size_t kStamp = 6;
inline constexpr std::size_t kData = 14;
inline constexpr std::uint32_t kControlRecord = 1;
}  // namespace relative

// With a key file, the key takes the place of the number. All keys have an even length.
constexpr std::size_t lengthOffsetOf(DataSetKind kind) { return traitsOf(kind).keyLength; }
constexpr std::size_t stampOffsetOf(DataSetKind kind) { return lengthOffsetOf(kind) + 2; }

// What messages about a data set carry as their data: "KOVDOX10" for 1DOX.
std::string eyeCatcherOf(DataSetName name);

// A call that can't go on is left by this exception, once its cause is in the trace.
struct CallFailed {};

class DataSet {
 public:
  using Where = std::source_location;

  struct Opening {
    SystemCtlBlk& ctl;
    DataSetName name;  // physical
    DataSetKind kind;
    DataSetMode mode;  // never Create
  };

  explicit DataSet(const Opening& opening);
  virtual ~DataSet() = default;

  DataSetName name() const { return name_; }
  DataSetKind kind() const { return kind_; }
  DataSetMode mode() const { return mode_; }
  std::size_t recordLength() const { return traitsOf(kind_).recordLength; }
  SystemCtlBlk& ctl() const { return ctl_; }
  KOVDBAR& accessRecord() const { return *ctl_.accessRecord; }

  // Takes over the block of the request that opened the files.
  void attach(KOVDSARQ opened);
  // Writes what is pending and closes the files. False when either failed.
  bool close();
  bool wasCreated() const { return wasCreated_; }

  // Runs one call of a data-set function and reports its code. Should `call` run into the end of
  // a record, that is damage, and reported under `damageId`.
  template <typename Call>
  std::uint16_t serve(std::uint8_t& rc, std::string_view damageId, Call call,
                      Where where = Where::current()) {
    rc = kRcFailed;
    try {
      if constexpr (std::is_void_v<decltype(call())>) {
        call();
        rc = kRcDone;
      } else {
        rc = call();
      }
    } catch (const CallFailed&) {
    } catch (const BoundsError&) {
      hasFailed_ = true;
      trace(damageId, where);
    }
    return rc;
  }

  // The ways out of a call: `refuse` fails this one, `fail` also all later ones.
  [[noreturn]] void refuse(std::string_view id, Where where = Where::current()) const;
  [[noreturn]] void fail(std::string_view id, Where where = Where::current());
  [[noreturn]] void abend(std::string_view id, Where where = Where::current()) const;
  bool hasFailed() const { return hasFailed_; }
  void requireUsable(Where where = Where::current()) const {
    if (hasFailed_) refuse("DS00A", where);
  }

  // Records. Each request fails the data set under `id` when it goes wrong.
  std::uint32_t recordCount() const { return recordCount_; }  // of a data set being written
  void append(ByteView record, std::string_view id);
  void rewrite(ByteView record, std::string_view id);
  void readByNumber(std::uint32_t number, ByteSpan record, std::string_view id);
  // These two answer false at the end of the data set.
  bool readByKey(ByteView key, ByteSpan record, std::string_view id);
  bool readNext(ByteSpan record, std::string_view id);
  // Where in the file the record lies that one of them read last, and a part of such a record.
  std::uint32_t recordPosition() const;
  void readAgain(std::uint32_t position, ByteSpan part, std::string_view id);

  // Fills in the length and the stamp, and for a kind without a key file the number.
  void writeHeader(ByteSpan record, std::uint32_t number = 0) const;
  // The message id when the record is of another generation, and otherwise nothing.
  std::string_view stampMismatch(ByteView record) const;
  void checkStamp(ByteView record, Where where = Where::current()) const;

  // Whether a record is under way that the close would write.
  virtual bool hasPendingRecord() const { return false; }
  // Told of the control record whenever it has been written or read.
  virtual void sawControlRecord(ByteView) {}

 protected:
  virtual void writePendingRecord(std::string_view /*failureId*/) {}

 private:
  int request(RequestType type, const RequestArguments& arguments = {}, ByteSpan buffer = {});
  bool found(int rc, std::string_view id);
  void trace(std::string_view id, Where where = Where::current()) const;
  const IndexStamp& stamp() const;

  SystemCtlBlk& ctl_;
  DataSetName name_;
  DataSetKind kind_;
  DataSetMode mode_;
  KOVDSARQ request_;
  std::uint32_t recordCount_ = 0;
  bool wasCreated_ = false;
  bool hasFailed_ = false;
};

// Whether a function also takes "P" and "U" for a generation.
enum class Names { Physical, Logical };

// The generation that the name stands for. A name of none is an abnormal end.
inline char generationOf(SystemCtlBlk& ctl, DataSetName name, Names names,
                         DataSet::Where where = DataSet::Where::current()) {
  const KOVDBAR* record = ctl.accessRecord.get();
  char generation = name.generation();
  if (record != nullptr && names == Names::Logical) {
    if (generation == 'U') generation = record->updateGeneration;
    if (generation == 'P') {
      generation = record->primaryGeneration == kNoGenerationChar ? 'A' : record->primaryGeneration;
    }
  }
  if (record == nullptr || !isPhysical(generation)) g_abend_func(ctl, "DS001", name.view(), where);
  return generation;
}

// The open data set of that name, or null. It is an abnormal end when it is not of this kind.
inline DataSet* findDataSet(SystemCtlBlk& ctl, DataSetName name, DataSetKind kind, Names names,
                            DataSet::Where where = DataSet::Where::current()) {
  if (name.kind() != traitsOf(kind).name) g_abend_func(ctl, "DS001", name.view(), where);
  const char generation = generationOf(ctl, name, names, where);
  return ctl.accessRecord->slots[slotOf(generation, kind)].get();
}

// The same for a function that takes every kind.
DataSetKind checkedKindOf(SystemCtlBlk& ctl, DataSetName name,
                          DataSet::Where where = DataSet::Where::current());

// The data set as the class that `dsaopen` makes for its kind in these modes. When it is not open
// in one of them, that is an abnormal end under `id`.
template <typename Open, DataSetMode... kModes>
Open& openAs(SystemCtlBlk& ctl, DataSetName name, Names names, std::string_view id,
             DataSet::Where where = DataSet::Where::current()) {
  DataSet* dataSet = findDataSet(ctl, name, Open::kKind, names, where);
  if (dataSet == nullptr || ((dataSet->mode() != kModes) && ...)) {
    g_abend_func(ctl, id, name.view(), where);
  }
  return static_cast<Open&>(*dataSet);
}

}  // namespace orn
