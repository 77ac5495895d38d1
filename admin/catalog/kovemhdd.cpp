// The header record of the master file.
#include "code/headers/admin/master_header.h"
#include "platform/services/errors.h"

namespace orn {
namespace {

// Stamps, verifies and serialises the master file's header. init sets the constants that check
// compares. write and read must move the fields in one order, which is not the memory order:
// version goes before release.
constexpr std::array<char, 8> kEyeCatcher = {'O', 'R', 'N', 'M', 'S', 'T', 'E', 'R'};

}  // namespace

void KOVShMtHeaderEntry::init() {
  // The eye catcher's 8 bytes from offset 4 end at 12, where the time begins. A shifted member
  // stops the build.
  static_assert(offsetof(KOVShMtHeaderEntry, eyeCatcher_) == 4);
  static_assert(offsetof(KOVShMtHeaderEntry, time_) == 12);
  static_assert(offsetof(KOVShMtHeaderEntry, release_) == 28);
  static_assert(offsetof(KOVShMtHeaderEntry, version_) == 30);
  eyeCatcher_ = kEyeCatcher;
  release_ = kRelease;
  version_ = kVersion;
}

void KOVShMtHeaderEntry::check() const {
  if (release_ != kRelease || version_ != kVersion || eyeCatcher_ != kEyeCatcher) {
    raise(Error::MasterFileHeader);
  }
}

void KOVShMtHeaderEntry::write(KOVMediaInterface& media) const {
  media.putBytes(asBytes({eyeCatcher_.data(), eyeCatcher_.size()}));
  media.put(version_);
  media.put(release_);
  time_.write(media);
  media.endRecord();
}

void KOVShMtHeaderEntry::read(KOVMediaInterface& media) {
  // Nothing is verified while reading, so a caller has to run check() afterwards.
  media.getBytes(asWritableBytes(eyeCatcher_));
  media.get(version_);
  media.get(release_);
  time_.read(media);
}

}  // namespace orn
