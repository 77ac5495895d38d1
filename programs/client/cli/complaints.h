// Errors as the user reads them: one sentence, the code, and the way out if there is one.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/services/errors.h"

namespace orn::cli {

class Complaint : public std::runtime_error {
 public:
  Complaint(const std::string& sentence, Error code, const std::string& wayOut = {});
};

// What an error means for that index and that function; either may be empty.
Complaint explain(const KOVException& error, const std::string& index,
                  const std::string& function = {});

// A lost connection to a server that still runs, which dropped the request itself. `explain` takes
// the server to have ended.
Complaint droppedByServer(const KOVException& lost);

// "the clean-up of DOCS"
std::string functionOf(const std::string& function, const std::string& index);

}  // namespace orn::cli
