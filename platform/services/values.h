// Names, paths and short texts. All are trivially copyable and fit for shared memory.
#pragma once

#include <array>
#include <compare>
#include <string>
#include <string_view>

#include "platform/services/code_page.h"
#include "platform/services/errors.h"
#include "platform/services/persistency.h"

namespace orn {

// Up to N bytes of any value. More are error 1049, and are never cut.
// On a medium: a 16-bit length that counts itself, then the bytes.
template <typename Derived, std::size_t N>
class BoundedText {
 public:
  static constexpr std::size_t kCapacity = N;

  BoundedText() = default;
  explicit BoundedText(std::string_view text) { append(text); }
  BoundedText(const char* bytes, std::size_t length) { append({bytes, length}); }

  // For a value that came in a request, where one that is too long is error 116.
  template <typename... More>
  static Derived fromRequest(std::string_view text, More... more) {
    if (!Derived::fits(text)) raise(Error::BadRequest);
    return Derived(text, more...);
  }
  static bool fits(std::string_view text) { return text.size() <= N; }

  std::string_view view() const { return {bytes_.data(), length_}; }
  std::string str() const { return std::string(view()); }
  const char* get_value() const { return bytes_.data(); }  // followed by a zero byte
  std::uint32_t get_length() const { return length_; }
  bool empty() const { return length_ == 0; }

  void write(KOVMediaInterface& media) const {
    media.put(static_cast<std::uint16_t>(length_ + sizeof length_));
    media.putBytes(asBytes(view()));
  }
  void read(KOVMediaInterface& media) {
    const auto length = media.get<std::uint16_t>();
    const bool plausible = length >= sizeof length_ && length <= N + sizeof length_;
    if (!plausible) media.setFail();
    length_ = plausible ? length - sizeof length_ : 0;
    media.getBytes(asWritableBytes({bytes_.data(), length_}));
    bytes_[length_] = '\0';
  }

  bool operator==(const BoundedText& other) const { return view() == other.view(); }
  std::strong_ordering operator<=>(const BoundedText& other) const {
    return view() <=> other.view();
  }

 protected:
  void append(std::string_view text) {
    if (text.size() > N - length_) raise(Error::ValueTooLong);
    length_ += text.copy(bytes_.data() + length_, text.size());
    bytes_[length_] = '\0';
  }

 private:
  std::uint16_t length_ = 0;
  std::array<char, N + 1> bytes_{};
};

class KOVIndexID : public BoundedText<KOVIndexID, 8> {
 public:
  using BoundedText::BoundedText;
};

// A backslash separates a group from a name.
class KOVDocumentID : public BoundedText<KOVDocumentID, 250> {
 public:
  using BoundedText::BoundedText;
};

// Which collection of documents an index is made of; its library service knows the meaning.
class KOVLibID : public BoundedText<KOVLibID, 1024> {
 public:
  using BoundedText::BoundedText;
};

// The name of a document library.
class KOVLibraryService : public BoundedText<KOVLibraryService, 252> {
 public:
  using BoundedText::BoundedText;
};

// A directory. Unless it is empty it ends with '/', which is added when missing.
class KOVLocation : public BoundedText<KOVLocation, 1024> {
 public:
  KOVLocation() = default;
  explicit KOVLocation(std::string_view text) : BoundedText(text) {
    if (lacksSeparator(text)) append("/");
  }
  KOVLocation(const char* bytes, std::size_t length)
      : KOVLocation(std::string_view(bytes, length)) {}

  static bool fits(std::string_view text) {
    return text.size() + (lacksSeparator(text) ? 1 : 0) <= kCapacity;
  }
  // The path of a file in the directory.
  std::string operator+(std::string_view name) const { return str().append(name); }

 private:
  static bool lacksSeparator(std::string_view text) { return !text.empty() && text.back() != '/'; }
};

// A short text that is kept in the code page it came in. On a medium: the text, then the CCSID.
template <typename Derived>
class CodedText : public BoundedText<Derived, 255> {
  using Text = BoundedText<Derived, 255>;

 public:
  CodedText() = default;
  explicit CodedText(std::string_view text, Ccsid ccsid = kSystemCcsid)
      : Text(text), ccsid_(ccsid) {}
  CodedText(const char* bytes, std::size_t length, Ccsid ccsid)
      : Text(bytes, length), ccsid_(ccsid) {}

  Ccsid get_CCSID() const { return ccsid_; }

  void write(KOVMediaInterface& media) const {
    Text::write(media);
    media.put(ccsid_);
  }
  void read(KOVMediaInterface& media) {
    Text::read(media);
    media.get(ccsid_);
  }
  bool operator==(const CodedText&) const = default;

 private:
  Ccsid ccsid_ = kSystemCcsid;
};

class KOVIdxTitle : public CodedText<KOVIdxTitle> {
 public:
  using CodedText::CodedText;
};

class KOVIdxDescription : public CodedText<KOVIdxDescription> {
 public:
  using CodedText::CodedText;
};

// Why a function stopped: an id of the reason table, or empty.
class KOVReason : public BoundedText<KOVReason, 5> {
 public:
  using BoundedText::BoundedText;
  explicit KOVReason(Error code) : BoundedText(reasexc::getReasonCode(code)) {}

  void set_value(std::string_view id) { *this = KOVReason(id); }
  Error code() const { return reasexc::getExcID(view()); }
};

// Where the documents of an index come from.
class KOVLibraryInfo {
 public:
  const KOVLibID& get_id() const { return id_; }
  const KOVLibraryService& get_clientLS() const { return clientService_; }
  const KOVLibraryService& get_serverLS() const { return serverService_; }
  void set_id(const KOVLibID& id) { id_ = id; }
  void set_clientLS(const KOVLibraryService& service) { clientService_ = service; }
  void set_serverLS(const KOVLibraryService& service) { serverService_ = service; }

 private:
  KOVLibID id_;
  KOVLibraryService clientService_;
  KOVLibraryService serverService_;
};

}  // namespace orn
