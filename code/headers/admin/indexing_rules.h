// The entries of a document input table: the rules by which an index reads its documents.
#pragma once

#include <string>
#include <string_view>

#include "platform/documents/input_table_format.h"
#include "platform/services/persistency.h"

namespace orn {

class KOVBuffer;

class KOVDitEntry {
 public:
  std::size_t get_length() const { return storedLength(rule_); }
  InputRuleType get_type() const { return rule_.type; }
  const InputRule& rule() const { return rule_; }
  // Whether the stored rule is about the same thing, so that this entry would replace it.
  bool matches(const InputRule& stored) const;

  // As in the table's file. Reading an entry that is damaged or of another type fails the medium.
  void write(KOVMediaInterface& media) const;
  void read(KOVMediaInterface& media);

 protected:
  explicit KOVDitEntry(InputRule rule) : rule_(std::move(rule)) {}
  ~KOVDitEntry() = default;

  InputRule rule_;

  friend class KOVDocumentInputTable;
};

// How the documents with one extension are read; with kNoExtension, all the others.
class KOVDefaultDitEntry : public KOVDitEntry {
 public:
  // The rule that holds where a table has none: no extension, plain text, CCSID 850, English.
  KOVDefaultDitEntry();
  KOVDefaultDitEntry(std::string_view extension, std::uint16_t format, std::uint16_t ccsid,
                     std::uint16_t language);

  std::string_view get_extension() const { return rule_.extension; }
  std::uint16_t get_format() const { return rule_.format; }
  std::uint16_t get_ccsid() const { return rule_.ccsid; }
  std::uint16_t get_language() const { return rule_.language; }
  void set_format(std::uint16_t format) { rule_.format = format; }

  using KOVDitEntry::read;
  using KOVDitEntry::write;
  // Format, CCSID and language as three items. Anything else is 116 and stays unread.
  void write(KOVBuffer& reply) const;
  void read(KOVBuffer& request);
};

// Documents with this extension are not indexed.
class KOVExcludeDitEntry : public KOVDitEntry {
 public:
  explicit KOVExcludeDitEntry(std::string_view extension = {});

  std::string_view get_extension() const { return rule_.extension; }
};

// Which model of the index's "ornmodel.ini" names the sections of its documents.
class KOVDocumentModelDitEntry : public KOVDitEntry {
 public:
  KOVDocumentModelDitEntry();                                            // CCSID 819, no name
  KOVDocumentModelDitEntry(std::string_view name, std::uint16_t ccsid);  // above 32 bytes: 1049

  std::string_view get_name() const { return rule_.modelName; }
  std::uint16_t get_ccsid() const { return rule_.ccsid; }
  // The name in the system's code page, read in the rule's CCSID: the name of the model that the
  // index is given. An unknown CCSID is 1960.
  std::string systemName() const;

  using KOVDitEntry::read;
  using KOVDitEntry::write;
  // The CCSID and the name as two items, or nothing for an entry without a name. A CCSID that no
  // name of up to 32 bytes follows is 116 and stays unread.
  void write(KOVBuffer& reply) const;
  void read(KOVBuffer& request);
};

}  // namespace orn
