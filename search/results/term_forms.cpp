// The item that carries a probe form or an expanded term.
#include "code/headers/search/term_forms.h"

#include "platform/services/buffer.h"

namespace orn {
namespace {

constexpr std::uint8_t kFormTag = 'F';

enum class FormKind : std::uint8_t { ExpandedTerm = 0x11, ProbeForm = 0x14 };

struct Form {
  FormKind kind;
  std::uint16_t ownNumber;
  std::uint16_t callersNumber;
  Ccsid ccsid;
  std::string_view text;
};

//   tag               1 byte
//   own number        2 bytes
//   caller's number   2 bytes
//   CCSID             2 bytes
//   reserved          1 byte
//   text length       1 byte: its low 8 bits
//   precise           1 byte: 1 for a precise index
//   kind              1 byte
//   text
void writeForm(KOVBuffer& reply, const Form& form, KOVIndexType type) {
  reply.openItem({.codePoint = Item::TermForm});
  reply.put(kFormTag);
  reply.put(form.ownNumber);
  reply.put(form.callersNumber);
  reply.put(form.ccsid);
  reply.put(std::uint8_t{0});
  reply.put(static_cast<std::uint8_t>(form.text.size()));
  reply.put(static_cast<std::uint8_t>(type == kPreciseIndex));
  reply.put(static_cast<std::uint8_t>(form.kind));
  reply.put(form.text);
  reply.closeItem();
}

}  // namespace

KOVQueryProbeForm::KOVQueryProbeForm(const qrwlsen& record, const char* text)
    : record_(record), text_({text, record.textLength}, kSystemCcsid) {}

void KOVQueryProbeForm::write(KOVBuffer& reply, std::uint16_t number, KOVIndexType type) const {
  const auto ownNumber = static_cast<std::uint16_t>(record_.formNumber);
  writeForm(reply, {FormKind::ProbeForm, ownNumber, number, text_.get_CCSID(), text_.view()}, type);
}

void KOVQueryProbeFormsList::write(KOVBuffer& reply, std::uint16_t number,
                                   KOVIndexType type) const {
  for (const KOVQueryProbeForm& form : forms_) form.write(reply, number, type);
}

void KOVExpandedTerms::write(KOVBuffer& reply, std::uint16_t number, Ccsid ccsid,
                             KOVIndexType type) const {
  std::uint16_t ownNumber = 0;
  for (const KOVString& term : terms_) {
    writeForm(reply, {FormKind::ExpandedTerm, ++ownNumber, number, ccsid, term.view()}, type);
  }
}

}  // namespace orn
