// The parameters of a core request.
#include "platform/services/request_parameters.h"

namespace orn {
namespace {

// A quoted argument carries its length, so it may hold blanks and delimiters.
std::string quoted(std::string_view text) {
  return std::string{'\'', static_cast<char>(text.size())}.append(text).append("' ");
}

}  // namespace

void ReqParms::set(std::string_view text) {
  if (text.size() > kMaxLength) raise(Error::ValueTooLong);
  text_ = text;
  record_ = nullptr;
}

void ReqParms::init4DataBaseAccess(const KOVAccessMode& mode, const KOVIndexID& index,
                                   std::uint8_t primary, std::uint8_t update) {
  constexpr std::string_view kPrimaryLetters = "0AB";
  constexpr std::string_view kUpdateDigits = "012";
  constexpr std::string_view kIdsOfAnyLength = "-1 ";

  set(quoted({&mode.type, 1}));
  text_ += quoted(index.view());
  text_ += {kPrimaryLetters.at(primary), ' ', kUpdateDigits.at(update), ' '};
  text_ += kIdsOfAnyLength;
  text_ += quoted({&mode.dataSets, 1});
}

}  // namespace orn
