// Named segments of shared memory: each is the one object of a file of its own.
#include "platform/os/shared_memory.h"

#include "platform/os/shared_file.h"

namespace orn {
namespace {

constexpr unsigned kSegment = 0;

std::string kindOf(const KOVSharedKey& key) { return "segment " + std::string(1, key.letter()); }

}  // namespace

KOVSharedMemory::KOVSharedMemory(const KOVSharedKey& key, std::size_t size) {
  const auto lock = os::SharedFile::processLock();
  auto file = std::make_unique<os::SharedFile>();
  // Emptied first, because killed processes may have left their content.
  const auto prepare = [&] { return file->resize(0) && file->resize(size) && file->map(); };
  error_ = file->open(key.text(), kindOf(key), true);
  if (!fail()) error_ = file->createObject(kSegment, prepare);
  if (!fail()) file_ = std::move(file);
}

KOVSharedMemory::KOVSharedMemory(const KOVSharedKey& key) {
  const auto lock = os::SharedFile::processLock();
  auto file = std::make_unique<os::SharedFile>();
  error_ = file->open(key.text(), kindOf(key), false);
  if (!fail()) error_ = file->openObject(kSegment);
  if (!fail() && !file->map()) error_ = os::kAccessDenied;
  if (!fail()) file_ = std::move(file);
}

KOVSharedMemory::~KOVSharedMemory() {
  const auto lock = os::SharedFile::processLock();
  file_.reset();
}

std::uint8_t* KOVSharedMemory::pointer() const { return file_ ? file_->memory().data() : nullptr; }

std::size_t KOVSharedMemory::size() const { return file_ ? file_->memory().size() : 0; }

bool KOVSharedMemory::append(std::size_t count, std::size_t offset) {
  if (!file_) return false;
  const auto lock = os::SharedFile::processLock();
  // The last page is committed whole, however little of it belongs to the segment.
  const bool committed = offset < size() && file_->commit(offset, std::min(count, size() - offset));
  error_ = committed ? os::kDone : os::kAccessDenied;
  return committed;
}

bool KOVSharedMemory::isAccessable(const KOVSharedKey& key) {
  const auto lock = os::SharedFile::processLock();
  os::SharedFile file;
  return file.open(key.text(), kindOf(key), false) == os::kDone && file.isUsed(kSegment);
}

}  // namespace orn
