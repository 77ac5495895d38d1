// What describes an index to those who create, open or report it.
#pragma once

#include "code/headers/admin/index_types.h"
#include "platform/services/values.h"

namespace orn {

// Holds plain values with no checks: each setter overwrites one field, and no field is compared
// with another, so whoever uses the object must judge whether the combination makes sense. Getters
// of class type return references into the object, which show later changes and end with it.
class KOVIndexInfo {
 public:
  KOVIndexInfo() = default;
  // Explicit, so that a bare id never silently becomes a description whose other fields are only
  // defaults.
  explicit KOVIndexInfo(const KOVIndexID& id) : id_(id) {}

  const KOVIndexID& get_indexID() const { return id_; }
  const KOVLocation& get_dataPath() const { return dataPath_; }
  const KOVLocation& get_workPath() const { return workPath_; }
  KOVIndexType get_indexType() const { return type_; }
  std::uint16_t get_indexFlags() const { return flags_; }
  // Tests one bit, so other flags may be set beside it.
  bool usesDocumentModel() const { return (flags_ & kDocumentModelFlag) != 0; }
  const KOVIdxDescription& get_description() const { return description_; }
  const KOVIdxTitle& get_title() const { return title_; }
  Ccsid get_ccsid() const { return ccsid_; }

  void set_indexID(const KOVIndexID& id) { id_ = id; }
  void set_dataPath(const KOVLocation& path) { dataPath_ = path; }
  void set_workPath(const KOVLocation& path) { workPath_ = path; }
  void set_indexType(KOVIndexType type) { type_ = type; }
  // Replaces the whole set; to add a flag, combine it with the current ones first.
  void set_indexFlags(std::uint16_t flags) { flags_ = flags; }
  void set_description(const KOVIdxDescription& description) { description_ = description; }
  void set_title(const KOVIdxTitle& title) { title_ = title; }
  void set_ccsid(Ccsid ccsid) { ccsid_ = ccsid; }

 private:
  KOVIndexID id_;
  KOVLocation dataPath_;
  KOVLocation workPath_;
  KOVIndexType type_ = kDefaultIndexType;
  std::uint16_t flags_ = 0;
  KOVIdxDescription description_;
  KOVIdxTitle title_;
  Ccsid ccsid_ = kSystemCcsid;
};

}  // namespace orn
