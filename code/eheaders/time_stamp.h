// The stamp that tells the generations of an index apart.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>

namespace orn {

// Local time in packed decimal, so that later stamps compare greater byte by byte:
//
//   YY YY DD DF hh mm ss cc    DDD counts the days from 0; cc is 00 unless it was counted on
using IndexStamp = std::array<std::uint8_t, 8>;

IndexStamp packTimestamp(const std::tm& time);
void g_pack_timestamp(IndexStamp& stamp);  // now

// The stamp of a generation that follows the one stamped `newest`: now, if that is greater, and
// otherwise the next stamp above `newest`.
IndexStamp stampAfter(const IndexStamp& newest);

}  // namespace orn
