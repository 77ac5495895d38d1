// The 32 data sets of an index: their names, and opening and closing them.
//
// What holds for every data-set function:
//  - It works on the access record of the control block.
//  - It reports a code in `rc` and as its result. With `kRcFailed` the trace tells the cause under
//    a five-character id. Once a file operation has failed, every call fails until the close.
//  - A damaged file makes a call fail; a damaged key file may also end it abnormally.
//  - Misuse (a wrong name or mode, a data set not open as needed) is an abnormal end.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace orn {

struct SystemCtlBlk;

inline constexpr std::uint8_t kRcDone = 0;
inline constexpr std::uint8_t kRcPartial = 4;  // not found, end of data, or more than fits
inline constexpr std::uint8_t kRcFailed = 8;

inline constexpr std::size_t kDataSetCount = 32;

// A generation followed by a kind: "ADOX", or DataSetName(target, "DOX").
//
//   generation   A, B  the primary ones       P  the current primary one
//                1, 2  the update ones        U  the current update one
//                                             X  both current ones (id-map readers only)
//   kind         DIC, DIL  dictionaries       DOX  document lists      FIX  fixed entries
//                DEX, DIX  document-id maps   COX  occurrence lists    CAN  whole records
class DataSetName {
 public:
  constexpr DataSetName(const char (&name)[5]) : text_{name[0], name[1], name[2], name[3]} {}
  constexpr DataSetName(char generation, std::string_view kind) : text_{generation, ' ', ' ', ' '} {
    if (kind.size() == 3) text_ = {generation, kind[0], kind[1], kind[2]};
  }

  constexpr char generation() const { return text_[0]; }
  constexpr std::string_view kind() const { return view().substr(1); }
  constexpr std::string_view view() const { return {text_.data(), text_.size()}; }
  bool operator==(const DataSetName&) const = default;

 private:
  std::array<char, 4> text_;
};

enum class DataSetMode : char {
  Read = 'R',
  Create = 'C',  // empties the data set, which is then open for writing
  Write = 'W',   // DOX only: appends to what is there
  Update = 'U',  // DOX and FIX only: changes records in place
};

std::uint16_t dsaopen(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, DataSetMode mode);

// Closes every open data set, also after a failure. With `kRcDone`, all that was written to them
// is on disk, and so are the names of new files.
std::uint16_t dsaclose(SystemCtlBlk& ctl, std::uint8_t& rc);

// The files of a data set in the index's data directory: "orndicp1.dat" and "orndicp1.idx" for
// ADIC. Both are empty for a name that is not one of the 32, and `key` for a kind without keys.
struct DataSetFiles {
  std::string_view data;
  std::string_view key;
};
DataSetFiles dataSetFiles(DataSetName name);

// False when the files of the generation are too small for so many numbers. To be asked before
// walking up to a stored highest number: a damaged one would mean billions of steps.
bool canAccountFor(SystemCtlBlk& ctl, char generation, std::uint32_t documentNumbers);

}  // namespace orn
