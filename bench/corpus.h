// The documents of a benchmark, and the queries that are drawn from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/descriptor.h"

namespace orn::bench {

enum class QueryKind { Term, And, Or, Phrase };
inline constexpr QueryKind kQueryKinds[] = {QueryKind::Term, QueryKind::And, QueryKind::Or,
                                            QueryKind::Phrase};
std::string nameOf(QueryKind kind);

struct Query {
  QueryKind kind;
  std::string first;
  std::string second;  // not used by a term
};
using Queries = std::vector<Query>;

// A folder that prepare-corpora has made: numbered copies of the same files.
class Corpus {
 public:
  Corpus(const std::string& corpora, std::string name);

  const std::string& name() const { return name_; }
  const std::string& folder() const { return folder_; }
  const std::vector<std::string>& files() const { return files_; }
  std::uint64_t bytes() const { return bytes_; }
  // For the other engines; it takes the same four system calls as orn does.
  void read(const std::string& file, std::string& text) const;

  // Neighbouring words of four letters or more. Every place in the running text is as likely as
  // any other, so common words come up often. The same corpus always gives the same queries.
  Queries drawQueries(QueryKind kind, std::size_t count) const;
  // Words of four letters or more that occur once.
  Queries drawRareTerms(std::size_t count) const;

 private:
  std::string name_;
  std::string folder_;
  os::Descriptor firstCopy_;
  std::vector<std::string> files_;
  std::uint64_t bytes_ = 0;
  std::string runningText_;  // all documents, in lower case
};

}  // namespace orn::bench
