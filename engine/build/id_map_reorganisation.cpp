// The steps of a reorganisation that write the id maps of the new primary generation.
#include "code/eheaders/renumbering.h"
#include "engine/build/id_map_streams.h"

namespace orn {
namespace {

// Builds the new DIX and DEX in two calls that must come in this order. reorgDixDex merges the
// surviving documents of PDIX and UDIX by new number, writes each to the new DIX and puts it to an
// id sort. reorgPutDex reads that sort back and writes the DEX from it. The calls share the sort
// in control.sort and the key separator in the control block. Failures inside a step are thrown as
// StepFailure, and runStep turns them into the code and reason that the caller gets.
constexpr ReasonId kDixStorage = "RI601";
constexpr ReasonId kPrimaryDixOpen = "RI602";
constexpr ReasonId kDixRead = "RI603";
constexpr ReasonId kUpdateDixOpen = "RI604";
constexpr ReasonId kUpdateDixFirstRead = "RI605";
constexpr ReasonId kDixCreate = "RI606";
constexpr ReasonId kDixControl = "RI607";
constexpr ReasonId kSortCreate = "RI610";
constexpr ReasonId kSortPut = "RI611";
constexpr ReasonId kDixWrite = "RI612";
constexpr ReasonId kDixClose = "RI613";
constexpr ReasonId kPrimaryDexOpen = "RI614";
constexpr ReasonId kSeparatorRead = "RI615";

constexpr ReasonId kDexStorage = "RI701";
constexpr ReasonId kDexCreate = "RI706";
constexpr ReasonId kDexControl = "RI707";
constexpr ReasonId kSortGet = "RI711";
constexpr ReasonId kDexWrite = "RI712";
constexpr ReasonId kDexClose = "RI713";

constexpr std::size_t kDixBufferSize = 8000;

StorageBlock takeBuffer(SystemCtlBlk& scb, std::size_t size, ReasonId reason) {
  StorageBlock block = g_eye_allocate(scb, size, {});
  require(block.size() > 0, reason, kStepOutOfStorage);
  return block;
}

// The live documents of a current DIX, under their new numbers.
class Survivors {
 public:
  Survivors(SystemCtlBlk& scb, DataSetName name, const Renumbering& renumbering)
      : storage_(takeBuffer(scb, kDixBufferSize, kDixStorage)),
        dix_(scb, name, storage_.bytes()),
        renumbering_(renumbering) {}

  void readFirstBatch(ReasonId reason) { dix_.advance(reason); }

  // Nothing when no document is left.
  std::optional<IdMapEntry> peek() {
    // Dropped documents are consumed here, but the survivor is not: peek gives the same entry
    // again until take is called.
    for (; dix_.current(); take()) {
      IdMapEntry entry = *dix_.current();
      entry.number = renumbering_.newNumber(entry.number);
      if (entry.number != Renumbering::kDropped) return entry;
    }
    return std::nullopt;
  }
  void take() { dix_.advance(kDixRead); }

 private:
  StorageBlock storage_;
  MapInput<DixBuffer> dix_;
  const Renumbering& renumbering_;
};

class DixReorganisation {
 public:
  explicit DixReorganisation(Pavrcpo& control)
      : control_(control),
        scb_(control.scb),
        target_(otherPrimaryGeneration(*scb_.accessRecord), "DIX"),
        primary_(scb_, "PDIX", renumbering_),
        update_(scb_, "UDIX", renumbering_),
        storage_(takeBuffer(scb_, kDixBufferSize, kDixStorage)),
        dix_(scb_, target_, storage_.bytes(), "*DSAGINEX BUFFER", kDixWrite) {}

  void run(KOVIndexType type) {
    openMaps();
    ReasonId reason;
    const std::uint32_t code = renumbering_.load(type, control_, reason);
    // The code that load returns travels with its reason up to the caller of reorgDixDex.
    require(code == 0, reason, code);
    startSort();
    merge();
    dix_.flush();
  }

 private:
  void openMaps() {
    openDataSet(scb_, "PDIX", DataSetMode::Read, kPrimaryDixOpen);
    primary_.readFirstBatch(kDixRead);
    if (hasUpdateGeneration(*scb_.accessRecord)) {
      openDataSet(scb_, "UDIX", DataSetMode::Read, kUpdateDixOpen);
      update_.readFirstBatch(kUpdateDixFirstRead);
    }
    createDataSet(scb_, target_, kDixCreate, kDixControl);
  }

  void startSort() {
    openDataSet(scb_, "PDEX", DataSetMode::Read, kPrimaryDexOpen);
    // PDEX is opened for its separator only; writeDex uses that later, when it reads the sort.
    readControl(scb_, "PDEX", {{control::kKeySeparator, scb_.keySeparator}}, kSeparatorRead);
    control_.sort = startIdSort(scb_, kSortCreate);
  }

  void merge() {
    while (true) {
      const std::optional<IdMapEntry> kept = primary_.peek();
      // Asked even when there is no update generation and UDIX was never read, so an input without
      // a first batch has to count as empty.
      const std::optional<IdMapEntry> moved = update_.peek();
      if (!kept && !moved) return;
      // The new DIX ascends only if both inputs do. With 12 kept and 9 moved, 9 is written first
      // and 12 is compared again with the next moved number; once one side is empty, the other is
      // copied to its end.
      const bool keptIsNext = kept && (!moved || kept->number < moved->number);
      put(keptIsNext ? *kept : *moved);
      (keptIsNext ? primary_ : update_).take();
    }
  }

  void put(const IdMapEntry& document) {
    dix_.add(document);
    // This decides only which reason a failed put reports. If primarySpans() is 3, spans 0 to 2
    // give RI611 and higher ones RI612.
    const bool inPrimaryRange = spanOf(document.number) < renumbering_.primarySpans();
    putToIdSort(*control_.sort, document, inPrimaryRange ? kSortPut : kDixWrite);
  }

  Pavrcpo& control_;
  SystemCtlBlk& scb_;
  DataSetName target_;
  // Still unloaded when the two Survivors take their reference to it; run loads it before the
  // first peek.
  Renumbering renumbering_;
  Survivors primary_;
  Survivors update_;
  StorageBlock storage_;
  // Stays behind target_ and storage_, which its constructor uses, since members are initialised
  // in the order of their declaration.
  MapOutput<DixBuffer> dix_;
};

void writeDex(Pavrcpo& control) {
  SystemCtlBlk& scb = control.scb;
  const StorageBlock storage = takeBuffer(scb, IdMapBuffer::kMaxSize, kDexStorage);
  const DataSetName target(otherPrimaryGeneration(*scb.accessRecord), "DEX");
  createDataSet(scb, target, kDexCreate, kDexControl);

  // Has to come before the pointer is dereferenced for SortedIds.
  require(control.sort != nullptr, kSortGet);
  SortedIds ids(*control.sort, scb.keySeparator, kSortGet);
  MapOutput<DexBuffer> dex(scb, target, storage.bytes(), "*DSAPEXIN BUFFER", kDexWrite);
  for (ids.advance(); ids.current(); ids.advance()) dex.add(*ids.current());
  dex.flush();
}

}  // namespace

std::uint32_t reorgDixDex(KOVIndexType type, Pavrcpo& control, ReasonId& reason) {
  const auto failure =
      runStep(control.scb, kDixClose, [&] { DixReorganisation(control).run(type); });
  // On success the sort stays open, because reorgPutDex still has to read it.
  if (!failure) return 0;

  g_sort_end(control.sort);
  reason = failure->reason;
  std::string text = reason == kDixClose ? "DSACLOSE - reason: " : "reason: ";
  g_ctrace(control.scb, reason.view(), text.append(reason.view()), TraceLevel::Error);
  return failure->code;
}

std::uint32_t reorgPutDex(Pavrcpo& control, ReasonId& reason) {
  g_ctrace(control.scb, "RI700", {}, TraceLevel::Entry);
  const auto failure = runStep(control.scb, kDexClose, [&] { writeDex(control); });
  // Ends the sort whether or not the DEX was written, so a second call needs a new sort from
  // reorgDixDex.
  g_sort_end(control.sort);
  if (failure) {
    // The caller's reason is touched only on failure.
    reason = failure->reason;
    g_ctrace(control.scb, reason.view(), {}, TraceLevel::Error);
  }
  g_ctrace(control.scb, "RI799", {}, TraceLevel::Exit);
  return failure ? failure->code : 0;
}

}  // namespace orn
