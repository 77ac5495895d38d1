// The items that show a client how its terms were understood: the forms that were looked up, and
// the terms that a thesaurus added. The word module makes them and has them written.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "code/headers/admin/index_types.h"
#include "platform/services/strings.h"

namespace orn {

class KOVBuffer;

// The word module's record of one form.
struct qrwlsen {
  std::int16_t formNumber = 0;
  std::uint8_t formFlag = 0;
  std::uint16_t textLength = 0;
  std::uint32_t formValue = 0;
};

class KOVQueryProbeForm {
 public:
  // Copies record.textLength bytes of `text`, which is in the system code page.
  KOVQueryProbeForm(const qrwlsen& record, const char* text);

  // One item with the form's own number and `number`.
  void write(KOVBuffer& reply, std::uint16_t number, KOVIndexType type) const;

 private:
  qrwlsen record_;
  KOVString text_;
};

class KOVQueryProbeFormsList {
 public:
  void add(KOVQueryProbeForm form) { forms_.push_back(std::move(form)); }

  // One item for each form.
  void write(KOVBuffer& reply, std::uint16_t number, KOVIndexType type) const;

 private:
  std::vector<KOVQueryProbeForm> forms_;
};

class KOVExpandedTerms {
 public:
  void add(KOVString term) { terms_.push_back(std::move(term)); }

  // One item for each term, numbered from 1. `number` and `ccsid` stand where a probe form has its
  // caller's number and its code page; the texts are written as they are.
  void write(KOVBuffer& reply, std::uint16_t number, Ccsid ccsid, KOVIndexType type) const;

 private:
  std::vector<KOVString> terms_;
};

}  // namespace orn
