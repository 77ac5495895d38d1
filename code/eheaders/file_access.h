// The engine's way to the files in an index's data directory.
//
// Each function answers 0, one of the codes below, or the errno value of its failure.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/file.h"

namespace orn {

inline constexpr int kFileFailed = -1;   // without an errno value
inline constexpr int kShortWrite = 796;  // the disk is full
inline constexpr int kShortRead = 798;
inline constexpr int kEndOfFile = 799;

// As the offset of a write: the end of the file. No file grows beyond this size.
inline constexpr std::uint32_t kAtEnd = 0xFFFFFFFF;

// The directory of the index with that place in the master cache, which must have one.
std::string dataDirectoryOf(std::uint16_t indexNumber);

int fioopenc(std::string_view name, std::uint16_t indexNumber, os::File& file);  // create or empty
int fioopenr(std::string_view name, std::uint16_t indexNumber, os::File& file);  // read
// From now on this process reads the files that it opens for reading through mappings of them. It
// suits a process that reads them again and again, such as the server: the pages that it reads
// count in its resident memory, and a mapping costs more than it saves for a file read once.
void readThroughMappings();
int fioopenw(std::string_view name, std::uint16_t indexNumber, os::File& file);  // append
int fioopenu(std::string_view name, std::uint16_t indexNumber, os::File& file);  // update

// Fills all of `into`: `kShortRead` when only a part came, `kEndOfFile` when nothing did.
int fioread(std::uint64_t offset, ByteSpan into, const os::File& file);
// An `offset` of `kAtEnd` is replaced by the place where the bytes went.
int fiowrite(std::uint32_t& offset, ByteView bytes, os::File& file);
int fiolength(std::uint32_t& size, const os::File& file);
int fioclose(os::File& file);

// What went wrong, in words, for a result of the functions above other than 0. Empty when the
// result has no errno value behind it.
std::string fileFailureText(int rc);

}  // namespace orn
