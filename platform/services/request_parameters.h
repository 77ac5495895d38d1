// The parameters of a core request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/services/values.h"

namespace orn {

// How an index is accessed.
struct KOVAccessMode {
  // Indexing and reorganisation only get an access record, and open what they need themselves.
  static constexpr char kIndexing = 'I';
  static constexpr char kReorganisation = 'R';
  // The full access: opens the data sets of both generations and builds the document bitmaps.
  static constexpr char kQuery = 'Q';

  // Which data sets a full access opens.
  static constexpr char kOrdinary = ' ';          // all but DIL
  static constexpr char kTwoDictionaries = 'D';   // all
  static constexpr char kListsAndMapsOnly = 'G';  // DOX, DIX and DEX

  char type = kQuery;
  char dataSets = kOrdinary;
};

// Parameters that hold addresses travel beside the text, as a record derived from this.
struct ParameterRecord {
  virtual ~ParameterRecord() = default;
};

class ReqParms {
 public:
  // Positions in the text are signed 16-bit numbers, and one lies behind its end.
  static constexpr std::size_t kMaxLength = 32766;

  static std::unique_ptr<ReqParms> Create() { return std::make_unique<ReqParms>(); }
  static void Delete(std::unique_ptr<ReqParms>& parameters) { parameters.reset(); }

  ReqParms() = default;
  explicit ReqParms(std::string_view text) { set(text); }
  // The record stays the caller's, and the handler may write its results into it.
  explicit ReqParms(ParameterRecord& record) : record_(&record) {}

  void set(std::string_view text);  // raises 1049 above kMaxLength
  void clear() { set({}); }
  // The parameters of "ACCS". A generation is 0 (none), 1 or 2.
  void init4DataBaseAccess(const KOVAccessMode& mode, const KOVIndexID& index, std::uint8_t primary,
                           std::uint8_t update);

  bool empty() const { return text_.empty() && record_ == nullptr; }
  std::string_view text() const { return text_; }
  ParameterRecord* record() const { return record_; }

 private:
  std::string text_;
  ParameterRecord* record_ = nullptr;
};

}  // namespace orn
