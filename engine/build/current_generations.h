// What the DOX control records say about the generations that a run starts from.
#pragma once

#include <optional>

#include "engine/build/build_step.h"

namespace orn {

struct DoxControl {
  DataSetName name;
  IndexStamp stamp{};
  ListPosition deletedPrimary = kNoList;
  ListPosition deletedUpdate = kNoList;
  ListPosition vacant = kNoList;
  std::uint32_t highestDocument = 0;
  std::uint32_t documents = 0;
  std::uint32_t deletedDocuments = 0;
  std::uint16_t level = 0;
};

struct DoxReasons {
  ReasonId open;
  ReasonId read;
};

struct CurrentGenerations {
  // Leaves both DOX open for reading.
  CurrentGenerations(SystemCtlBlk& scb, DoxReasons primaryReasons, DoxReasons updateReasons);

  // Its deleted lists and its level hold for the whole index.
  const DoxControl& newest() const { return update ? *update : primary; }
  // The next document gets the number after this one.
  std::uint32_t highestNumber() const;
  // `proposed`, unless that would not be later than both generations.
  IndexStamp stampToFollow(const IndexStamp& proposed) const;

  DoxControl primary;
  std::optional<DoxControl> update;
};

}  // namespace orn
