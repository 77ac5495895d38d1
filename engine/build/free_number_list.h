// The list of free numbers of a reorganised generation, and the figures that follow from it.
#pragma once

#include "engine/build/span_lists.h"

namespace orn {

// Is told the spans of the new numbering in ascending order, each with its free numbers. A span
// that is left out has none. Entirely free spans are held back until a document follows them, so
// that those at the end are cut off.
class FreeNumberList {
 public:
  explicit FreeNumberList(SpanListWriter writer) : writer_(std::move(writer)) {}

  void add(const Span& free);
  // Nothing is free in the spans that have been left out below `span`.
  void skipTo(std::uint32_t span);
  void finish();

  ListPosition position() const { return writer_.position(); }
  std::uint32_t documents() const { return documents_; }
  std::uint32_t highestDocument() const { return highestDocument_; }  // 0 when there is none

 private:
  void writeHeldBackSpans();

  SpanListWriter writer_;
  std::uint32_t nextSpan_ = 0;
  std::uint32_t heldBack_ = 0;  // how many spans, right below the next
  std::uint32_t documents_ = 0;
  std::uint32_t highestDocument_ = 0;
};

}  // namespace orn
