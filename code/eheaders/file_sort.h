// The sort of a work file of fixed-length records.
#pragma once

#include <cstddef>
#include <string_view>

namespace orn {

struct SystemCtlBlk;

enum class FileSortResult {
  Done = 0,
  ReadFailed = 8,  // also a file that ends inside a record, and more than 512 runs
  NoStorage = 10,
  WriteFailed = 11,  // also a file that cannot be opened
};

// Writes the header of the logical file `input`, and then its records in ascending byte order, to
// the logical file `output`, which is emptied first. A record has 1 to 393,216 bytes. The records
// of the input may be left in another order.
[[nodiscard]] FileSortResult G_SEQ_FILE_SORT(SystemCtlBlk& scb, std::string_view input,
                                             std::string_view output, std::size_t recordLength,
                                             std::size_t headerLength);

}  // namespace orn
