// The documents that a search found, as they go into the reply.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orn {

class KOVBuffer;

// How often one query term occurs in one document.
struct tfinfo {
  std::uint16_t termKey = 0;
  std::uint16_t presence = 0;   // 0 ends the array
  std::uint32_t frequency = 0;  // a record with 0 is not written
};

// The items of one document are never parted by the end of a segment.
class KOVFoundDocument {
 public:
  explicit KOVFoundDocument(std::string_view id) : id_(id) {}
  virtual ~KOVFoundDocument() = default;

  virtual void write(KOVBuffer& reply) const { writeBase(reply); }

  // Writes the id item.
  void writeBase(KOVBuffer& reply) const;

  std::string_view id() const { return id_; }

 private:
  std::string id_;
};

class KOVBFoundDocument : public KOVFoundDocument {
 public:
  KOVBFoundDocument(std::string_view id, std::uint32_t value)
      : KOVFoundDocument(id), value_(value) {}

  void write(KOVBuffer& reply) const override;

  std::uint32_t value() const { return value_; }

 private:
  std::uint32_t value_;
};

class KOVBRankedDocument final : public KOVBFoundDocument {
 public:
  // `frequencies` is null, or an array of the module's that outlives the last write.
  KOVBRankedDocument(std::string_view id, std::uint32_t value, const tfinfo* frequencies)
      : KOVBFoundDocument(id, value), frequencies_(frequencies) {}

  void write(KOVBuffer& reply) const override;

 private:
  const tfinfo* frequencies_;
};

class KOVFreeTextFoundDocument final : public KOVFoundDocument {
 public:
  KOVFreeTextFoundDocument(std::string_view id, std::uint8_t value)
      : KOVFoundDocument(id), value_(value) {}

  void write(KOVBuffer& reply) const override;

  std::uint8_t value() const { return value_; }

 private:
  std::uint8_t value_;
};

}  // namespace orn
