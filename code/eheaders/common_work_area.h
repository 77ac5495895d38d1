// The common work area (CWA): what the steps of one collection or reorganisation tell each other.
#pragma once

#include "code/eheaders/build_result.h"
#include "code/eheaders/kovalct.h"

namespace orn {

struct KOVDBAR;
struct SystemCtlBlk;

enum class BuildMode : char {
  NewIndex = 'C',        // writes primary generation A
  Update = 'U',          // writes the update generation that is not the current one
  Reorganisation = 'R',  // writes the primary generation that is not the current one
};

// What the run is doing.
struct DbdArea {
  std::string_view eyeCatcher = "+ CWA DBD-Area +";
  BuildMode mode = BuildMode::NewIndex;
  char targetGeneration = 'A';
  // The highest number given out: by earlier collections, and at its end by this one.
  std::uint32_t highestDocument = 0;
};

// What the end of a collection has counted.
struct CsoArea {
  std::string_view eyeCatcher = "+ CWA CSO-Area +";
  std::uint32_t deletedPrimary = 0;
  std::uint32_t vacantPrimary = 0;
  std::uint32_t deletedUpdate = 0;
  std::uint32_t vacantUpdate = 0;
  std::uint32_t superseded = 0;  // by a later document of the same collection with the same key
};

struct CommonWorkArea {
  KOVDBAR* accessRecord = nullptr;  // until the sign-off
  DbdArea dbd;
  CsoArea cso;
};

// What a step of a run works with. The common work area is anchored in the control block.
struct CollectionContext {
  SystemCtlBlk& scb;
  Pavalct& table;
};

// Both make the area as a block of the whole run, anchor it in the control block, and turn the
// access record's stamp check off.

// 0, or kStepOutOfStorage with "BIS01".
std::uint32_t allocBuildCWA(const CollectionContext& context, Pavseqrb& result);

inline constexpr char kReorgInitialised = 'I';
inline constexpr char kReorgTerminated = 'T';  // with "RIS12"
char allocReorgCWA(const CollectionContext& context, Pavseqrb& result);

}  // namespace orn
