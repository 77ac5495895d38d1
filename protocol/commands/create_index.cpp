// The command that creates an index from a list of properties.
#include "code/headers/admin/index_info.h"
#include "platform/services/trace.h"
#include "protocol/commands/index_command.h"

namespace orn {
namespace {

// Reads a list of items into the description of an index and its library, and creates the index
// once the list has ended. The first item that is refused ends the command with BadIndexProperty,
// before anything is created. The order of the items matters: a CCSID holds for the texts that
// follow it, and a subtype is accepted only after a valid type.
constexpr int kTraceClass = 3;

// The properties of a new index, as far as they have been read.
class Properties {
 public:
  // Takes the next item; false when it is invalid.
  bool read(KOVBuffer& in, const KOVFunctionTrace& trace) {
    // The item is only peeked at, because its code decides whether it is then read as a number or
    // as characters.
    const Item item = in.peek().codePoint;
    if (item == Item::IndexCcsid || item == Item::Ccsid) {
      textCcsid_ = KOVDsUShortItem(in).value;
      // Both items set the CCSID for the title and description that follow, but only this one
      // becomes the index's own.
      if (item == Item::IndexCcsid) index.set_ccsid(textCcsid_);
      return true;
    }
    return take(KOVDsCharItem(in), trace);
  }

  KOVIndexInfo index;
  KOVLibraryInfo library;

 private:
  bool take(const KOVDsCharItem& item, const KOVFunctionTrace& trace) {
    const std::string_view body = item.view();
    switch (item.codePoint) {
      case Item::IndexGroup:
        // Accepted, but its value is not kept.
        return true;
      case Item::IndexType:
        return !body.empty() && takeType(body.front());
      case Item::IndexSubtype:
        return !body.empty() && takeSubtype(body.front());
      case Item::UsesDocumentModel:
        index.set_indexFlags(kDocumentModelFlag);
        // Only a body that starts with the byte 1 is accepted; a client that wants no document
        // model leaves the item out. The flag is already set when another value is refused, but
        // the refusal discards the whole description.
        return body.starts_with('\1');
      case Item::IndexName:
        index.set_indexID(KOVIndexID::fromRequest(body));
        return true;
      case Item::IndexTitle:
        index.set_title(KOVIdxTitle::fromRequest(body, textCcsid_));
        return true;
      case Item::IndexDescription:
        index.set_description(KOVIdxDescription::fromRequest(body, textCcsid_));
        return true;
      case Item::DataPath:
        index.set_dataPath(KOVLocation::fromRequest(body));
        return true;
      case Item::WorkPath:
        index.set_workPath(KOVLocation::fromRequest(body));
        return true;
      case Item::ClientLibraryService:
        library.set_clientLS(KOVLibraryService::fromRequest(body));
        return true;
      case Item::ServerLibraryService:
        library.set_serverLS(KOVLibraryService::fromRequest(body));
        return true;
      case Item::LibraryId:
        library.set_id(KOVLibID::fromRequest(body));
        return true;
      default:
        trace.note("Unknown identifier in datastream  ", static_cast<int>(item.codePoint));
        return false;
    }
  }

  bool takeType(KOVIndexType type) {
    hasType_ = type == kLinguisticIndex || type == kDualIndex || type == kPreciseIndex ||
               type == kNgramIndex;
    // An unknown type is stored as well, but the false result ends the command before it is used.
    index.set_indexType(type);
    return hasType_;
  }

  bool takeSubtype(std::uint8_t subtype) {
    // kNoSubtype marks the table rows that have no subtype, so a client may not send it as a
    // value.
    if (!hasType_ || subtype == TypeSpelling::kNoSubtype) return false;
    for (const TypeSpelling& spelling : kTypeSpellings) {
      if (spelling.type != index.get_indexType() || spelling.subtype != subtype) continue;
      // The type sent and its subtype are replaced by the one type that stands for both. A further
      // subtype would be looked up under this new type.
      index.set_indexType(spelling.indexType);
      return true;
    }
    return false;
  }

  // Texts that come before any CCSID item are taken to be in the system's CCSID.
  Ccsid textCcsid_ = kSystemCcsid;
  bool hasType_ = false;
};

}  // namespace

std::uint16_t KOVCmdCreateIndex::Execute(KOVBuffer& in, KOVBuffer&) {
  const KOVFunctionTrace trace(TraceComponent::Commands, kTraceClass, "Execute");
  Properties properties;
  skipCommandDataHeader(in);
  while (!atEndOfCommandData(in)) {
    if (!properties.read(in, trace)) return static_cast<std::uint16_t>(Error::BadIndexProperty);
  }
  KOVIndexInterface::createPhysical(environment(), properties.index, properties.library);
  return 0;
}

}  // namespace orn
