// Document requests written as text.
#pragma once

#include <string>
#include <vector>

#include "code/headers/indexing/did_list.h"

namespace orn::test {

using Requests = std::vector<std::string>;  // "+id" adds or replaces, "-id" deletes

inline KOVDIDSequence listOf(const Requests& requests) {
  KOVDIDSequence list;
  for (const std::string& request : requests) {
    list.add(KOVDocumentID(request.substr(1)),
             request[0] == '-' ? DocumentAction::Delete : DocumentAction::AddOrReplace);
  }
  return list;
}

}  // namespace orn::test
