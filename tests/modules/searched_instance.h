// A server whose indexes are made of files that a test writes, and the answers to its searches.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "code/headers/indexing/did_list.h"
#include "tests/support/served_instance.h"

namespace orn::test {

struct FoundDocument {
  std::string id;
  std::uint32_t value = 0;
  bool isFreeText = false;
  std::map<std::uint16_t, std::uint32_t> termFrequencies;
};

struct IndexAnswer {
  std::string index;
  std::uint16_t status = 0;
  std::uint32_t matches = 0;
  std::uint32_t hits = 0;
  std::vector<FoundDocument> documents;
  std::map<std::uint16_t, std::uint32_t> documentFrequencies;
};

struct Answer {
  const IndexAnswer& only() const { return indexes.at(0); }

  int code = 0;
  std::vector<std::string> inserts;  // of an error
  std::vector<IndexAnswer> indexes;
  std::vector<std::string> probeForms;
  std::vector<std::string> expandedTerms;
};

class SearchedInstance {
 public:
  // The model, if any, has the sections title, author and body.
  void createIndex(const std::string& name, KOVIndexType type, bool hasModel = false,
                   std::uint16_t language = kEnglish);
  void writeThesaurus(const std::string& name, const std::string& lines);

  // These two take effect with the next update.
  void put(const std::string& index, const std::string& id, const std::string& text);
  void remove(const std::string& index, const std::string& id);
  void update(const std::string& index);
  void reorganise(const std::string& index);

  // `items` as for queryItems.
  Answer search(const std::string& index, const std::string& items);

  std::string dataDirectory(const std::string& index) const {
    return instance_ / (index + "/data/");
  }

 private:
  ServedInstance instance_;
  std::map<std::string, KOVDIDList> requests_;
};

}  // namespace orn::test
