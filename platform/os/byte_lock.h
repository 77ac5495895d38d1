// Locks on single bytes of a file. They belong to one opening of the file, so two openings in one
// process are strangers to each other, and the kernel drops them when the process dies.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace orn::os {

enum class ByteLock : short { Shared = F_RDLCK, Exclusive = F_WRLCK, None = F_UNLCK };

inline struct flock describeLock(ByteLock lock, off_t byte, off_t count = 1) {
  return {
      .l_type = static_cast<short>(lock), .l_whence = SEEK_SET, .l_start = byte, .l_len = count};
}

inline bool tryLockByte(int descriptor, off_t byte, ByteLock lock) {
  struct flock request = describeLock(lock, byte);
  return fcntl(descriptor, F_OFD_SETLK, &request) == 0;
}

inline bool awaitLockByte(int descriptor, off_t byte, ByteLock lock) {
  struct flock request = describeLock(lock, byte);
  return TEMP_FAILURE_RETRY(fcntl(descriptor, F_OFD_SETLKW, &request)) == 0;
}

// Closing the descriptor is not enough: a program being started may share it for a moment.
inline void unlockAllBytes(int descriptor) {
  struct flock request = describeLock(ByteLock::None, 0, 0);
  fcntl(descriptor, F_OFD_SETLK, &request);
}

inline bool isLockedByOthers(int descriptor, off_t byte) {
  struct flock probe = describeLock(ByteLock::Exclusive, byte);
  return fcntl(descriptor, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

}  // namespace orn::os
