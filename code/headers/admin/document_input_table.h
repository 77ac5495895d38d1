// The file "orndocin.dat", which holds the indexing rules of an index.
#pragma once

#include <optional>

#include "code/headers/admin/indexing_rules.h"
#include "platform/services/file_stream.h"

namespace orn {

// Every error has the file's path as insert: 1000 when it is missing or someone else is changing it
// just now, 1002 when it is damaged, 1003 when it cannot be written or the body would grow past
// 65530 bytes. A change replaces the file in one step, and is on disk when it returns.
class KOVDocumentInputTable {
 public:
  explicit KOVDocumentInputTable(const KOVLocation& dataPath);

  // Makes an empty table, or checks the header of the one that is there.
  void create();
  // The body of the request's next item becomes the body of the table, unchecked.
  void set(KOVBuffer& request);
  // The body of the table as one item, unchecked.
  void write(KOVBuffer& reply);
  // Every entry, on standard output.
  void display();

  // The stored rule for the entry's extension, or the stored model, is read into the entry. False,
  // and the entry unchanged, when there is none.
  bool getIndexingRules(KOVDefaultDitEntry& entry);
  bool getIndexingRules(KOVDocumentModelDitEntry& entry);
  // The entry replaces the one it matches, or is appended. A model without a name changes nothing.
  void setIndexingRules(const KOVDefaultDitEntry& entry);
  void setIndexingRules(const KOVExcludeDitEntry& entry);
  void setIndexingRules(const KOVDocumentModelDitEntry& entry);

  // Single steps, for a caller that works on the open file itself.
  void open(os::OpenMode mode);  // Read or ReadWrite
  void close();
  void setSize(std::uint16_t bodyLength);
  // Whether a stored entry matches; the stream then stands at its first byte.
  bool locate(const KOVDitEntry& entry);

 private:
  auto openFor(os::OpenMode mode);
  const std::string& path() const { return stream_.name(); }
  Bytes readBody();
  void replaceBody(ByteView body);
  std::optional<StoredInputRule> find(const KOVDitEntry& entry, ByteView body) const;
  bool fetch(KOVDitEntry& entry);
  void store(const KOVDitEntry& entry);

  KOVFstream stream_;
};

}  // namespace orn
