// The indexing messages of an index: one for each time a document could not be indexed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/documents/parser_buffer.h"
#include "platform/services/values.h"

namespace orn {

class KOVBuffer;
class KOVQZEnvironment;

struct KOVDETDocEntry {
  std::string id;
  std::string reason;  // a sentence that says what kind of failure it was
  std::string text;    // the particulars, if there are any

  bool operator==(const KOVDETDocEntry&) const = default;
};

class KOVDETDocEntryList : public std::vector<KOVDETDocEntry> {
 public:
  KOVDETDocEntryList() { reserve(100); }

  // For each entry a group 0x0901 with the id (0x006A), the reason (0x0902) and the text (0x0903).
  void write(KOVBuffer& out) const;
};

// Stands for the entries of a table that equal one of these in every field.
using KOVDETDocEntryEqualityList = std::vector<KOVDETDocEntry>;

// The file "orndocer.dat". Callers hold the index's messages lock around every operation but `add`.
// Failures are file errors with the file's name.
class KOVDocumentErrorTable {
 public:
  static constexpr std::size_t kMaxText = 255;  // a longer reason or text is shortened

  void init(KOVQZEnvironment& environment, const KOVLocation& dataDirectory);
  void init(const KOVLocation& dataDirectory);

  // Keeps an entry for the next `append`.
  void add(const KOVDocumentID& id, const char* reason, const char* text);
  bool hasAdded() const { return addedCount_ > 0; }
  // Stores the added entries; returns how many the table then holds.
  std::uint32_t append();

  void read(KOVDETDocEntryList& list) const;
  void deleteAll();
  void deleteEntries(const KOVDETDocEntryEqualityList& entries, std::uint32_t& remaining);

 private:
  KOVLocation directory_;
  std::unique_ptr<KOVParserBuffer> added_;  // in their stored form
  std::uint32_t addedCount_ = 0;
};

}  // namespace orn
