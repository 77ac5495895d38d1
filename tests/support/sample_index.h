// An index that has a file of every kind, queries that read all of them, and a way back to it.
#pragma once

#include <map>

#include "tests/support/instance.h"

namespace orn::test {

const IndexModules& realModules();

// Needs the real modules, and works in this process. The index gets a primary generation of so many
// documents, an update generation that adds, replaces and deletes some, an indexing message, and
// requests that wait in its queue. A word index has the document model "article".
void makeSampleIndex(const TestInstance& instance, std::string_view name, KOVIndexType type,
                     int documents);

// Queries that find something in a sample index, in the notation of `queryItems`.
std::vector<std::string> sampleQueries(KOVIndexType type);

// The regular files that lie directly in some directories, as they were.
class SavedFiles {
 public:
  explicit SavedFiles(std::vector<std::string> directories);  // each ends with '/'

  const std::map<std::string, Bytes>& byPath() const { return files_; }
  void restore() const;  // also removes those that have come since

 private:
  std::vector<std::string> present() const;

  std::vector<std::string> directories_;
  std::map<std::string, Bytes> files_;
};

}  // namespace orn::test
