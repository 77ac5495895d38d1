// The buffers in which a request is read and its reply is written while they cross the connection.
#pragma once

#include "platform/services/buffer.h"

namespace orn {

struct ComABlockS;

// An output buffer sends what it holds as an intermediate segment when it is full, or half full at
// the edge of a no-flush region; never inside one. A failed send is 207.
//
// An input buffer pulls in further segments as it is read, wherever the request was cut, and gives
// back the memory of what was read. A failed pull raises the code of CsRecvData.
class KOVDsBuffer final : public KOVBuffer {
 public:
  static constexpr std::size_t kDefaultUnitSize = 0x7FFF;

  explicit KOVDsBuffer(ComABlockS* block) : KOVDsBuffer(kDefaultUnitSize, block) {}
  KOVDsBuffer(std::size_t unitSize, ComABlockS* block);
  // An input buffer on a copy of the first segment.
  KOVDsBuffer(ComABlockS* block, ByteView segment, bool more);

  void init() override;  // also closes every no-flush region
  void ensure(std::size_t length) override;
  bool atEnd() override;
  void skip(std::size_t length) override;
  void denySwapping() override;
  void allowSwapping() override;
  void keepEnsured() { keepEnsured_ = true; }
  void Put(const char* data, std::size_t length) override;
  void Get(char* data, std::size_t length) override;

  // Sends the bytes from the start to the cursor as one segment, and rewinds.
  void send(bool more, std::uint16_t value);
  // Receives and drops the rest of the request. False when the connection is out of step.
  bool discardRest();

  std::size_t curLength() const { return lengthToCursor(); }
  std::uint8_t* getCursor() { return storage_->at(cursor_, 1).data(); }

 private:
  void sendIfHalfFull();
  void pullUntil(std::size_t remaining);
  void pull();

  ComABlockS* block_;
  std::size_t unitSize_;
  std::uint16_t denyCount_ = 0;
  bool keepEnsured_ = false;
  bool isInput_ = false;
  bool more_ = false;
  std::int32_t pullFailure_ = 0;
};

}  // namespace orn
