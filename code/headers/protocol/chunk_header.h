// The header in front of every chunk on a connection: five 32-bit words, little-endian.
//
//   segment flag   1 when further segments of this request or reply follow
//   chunk flag     1 when further chunks of this segment follow
//   format word    2
//   length         of the data behind the header, at most 0x7FFF; a chunk of 0 adds nothing
//   value          in the last segment of a reply, the return code
#pragma once

#include <algorithm>
#include <array>

#include "platform/os/bytes.h"

namespace orn {

// The socket of an instance's server, in the instance's directory.
inline constexpr char kSocketName[] = "orn.sock";

struct ChunkHeader {
  static constexpr std::uint32_t kMaxLength = 0x7FFF;
  using Encoded = std::array<std::uint8_t, 20>;

  static ChunkHeader decode(const Encoded& bytes) {
    ByteReader in(bytes);
    return {in.le<std::uint32_t>() != 0, in.le<std::uint32_t>() != 0, in.le<std::int32_t>(),
            in.le<std::uint32_t>(), in.le<std::int32_t>()};
  }

  // An empty chunk may stand anywhere in its segment. A row of them without end is ended by the
  // time limit of the request that they belong to, not here.
  bool isSound() const { return length <= kMaxLength; }

  Encoded encode() const {
    Encoded bytes;
    ByteWriter out(bytes);
    out.le<std::uint32_t>(moreSegments);
    out.le<std::uint32_t>(moreChunks);
    out.le<std::int32_t>(formatWord);
    out.le<std::uint32_t>(length);
    out.le<std::int32_t>(value);
    return bytes;
  }

  bool moreSegments = false;
  bool moreChunks = false;
  std::int32_t formatWord = 2;
  std::uint32_t length = 0;
  std::int32_t value = 0;
};

// Follows the chunks of a data stream as its bytes arrive, to tell when all of it is there: after
// a last chunk of a last segment.
class StreamEnd {
 public:
  enum class Seen { Part, Whole, Nonsense };

  // `bytes` begin with the stream, and hold at least what they held at the call before.
  Seen look(ByteView bytes) {
    while (bytes.size() - passed_ >= std::tuple_size_v<ChunkHeader::Encoded>) {
      ChunkHeader::Encoded encoded;
      std::copy_n(bytes.begin() + passed_, encoded.size(), encoded.begin());
      const ChunkHeader header = ChunkHeader::decode(encoded);
      if (!header.isSound()) return Seen::Nonsense;
      if (bytes.size() - passed_ - encoded.size() < header.length) break;
      passed_ += encoded.size() + header.length;
      if (!header.moreChunks && !header.moreSegments) return Seen::Whole;
    }
    return Seen::Part;
  }
  void restart() { passed_ = 0; }

 private:
  std::size_t passed_ = 0;  // the chunks looked at
};

// Cuts a segment into chunks. `send` takes a run of bytes and answers 0 or a code, which ends the
// sending and is returned.
template <typename Send>
std::int32_t sendInChunks(ByteView segment, bool more, std::uint16_t value, Send send) {
  ChunkHeader header{.moreSegments = more, .value = value};
  do {
    header.length = std::min<std::size_t>(segment.size(), ChunkHeader::kMaxLength);
    header.moreChunks = header.length < segment.size();
    if (const std::int32_t code = send(header.encode())) return code;
    if (segment.empty()) break;
    if (const std::int32_t code = send(segment.first(header.length))) return code;
    segment = segment.subspan(header.length);
  } while (header.moreChunks);
  return 0;
}

}  // namespace orn
