// Byte strings of any length, with and without a code page.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/services/code_page.h"
#include "platform/services/persistency.h"

namespace orn {

// A text and the code page that its bytes are in.
class KOVString {
 public:
  KOVString() = default;
  explicit KOVString(std::string_view bytes, Ccsid ccsid = kSystemCcsid)
      : bytes_(bytes), ccsid_(ccsid) {}

  std::string_view view() const { return bytes_; }
  const char* get_value() const { return bytes_.c_str(); }
  std::uint32_t get_length() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

  Ccsid get_CCSID() const { return ccsid_; }
  void set_CCSID(Ccsid ccsid) { ccsid_ = ccsid; }  // converts nothing

  KOVString convert2System() const { return KOVString(toUtf8(bytes_, ccsid_)); }
  // UTF-16 code units.
  std::u16string convert2Unicode() const;

  bool operator==(const KOVString&) const = default;

 private:
  std::string bytes_;
  Ccsid ccsid_ = kSystemCcsid;
};

// Bytes that mean nothing to their holder. It is only ever written: a 32-bit length and the bytes.
class KOVVarChar : public KOVPersistency {
 public:
  KOVVarChar() = default;
  explicit KOVVarChar(std::string_view bytes) : bytes_(bytes) {}
  KOVVarChar(const char* bytes, std::size_t length) : bytes_(bytes, length) {}
  explicit KOVVarChar(std::size_t length) : bytes_(length, '\0') {}

  std::unique_ptr<KOVVarChar> clone() const { return std::make_unique<KOVVarChar>(*this); }

  std::string_view view() const { return bytes_; }
  const char* get_value() const { return bytes_.c_str(); }
  char* get_value() { return bytes_.data(); }
  std::uint32_t get_length() const { return bytes_.size(); }

  void write(KOVMediaInterface& media) const override {
    media.put(get_length());
    media.putBytes(asBytes(bytes_));
  }
  void read(KOVMediaInterface&) override {}

  bool operator==(const KOVVarChar& other) const { return bytes_ == other.bytes_; }

 private:
  std::string bytes_;
};

}  // namespace orn
