// Every command but the search. docs/protocol.md describes their requests and replies.
#pragma once

#include <memory>

#include "code/headers/protocol/command.h"
#include "platform/services/values.h"

namespace orn {

class KOVFunctionTrace;
class KOVIndexInterface;

// The frame of the commands that act on one index: it reads the header of the command data and the
// index name, runs the command's own steps, and returns 0.
class IndexCommand : public KOVCmd {
 public:
  using KOVCmd::KOVCmd;
  std::uint16_t Execute(KOVBuffer& in, KOVBuffer& out) final;

 protected:
  struct Request {
    const KOVIndexID& index;
    KOVBuffer& in;  // stands behind the name
    KOVBuffer& out;
  };

  virtual int traceClass() const = 0;
  virtual void traceName(const KOVFunctionTrace& trace, std::string_view name) const;
  virtual void run(const Request& request) = 0;

  std::unique_ptr<KOVIndexInterface> openIndex(const Request& request) const;
};

#define ORN_INDEX_COMMAND(Name, kTraceClass)                \
  class Name final : public IndexCommand {                  \
    using IndexCommand::IndexCommand;                       \
    int traceClass() const override { return kTraceClass; } \
    void run(const Request& request) override;              \
  }

// Maintenance
class KOVCmdClearIndex final : public IndexCommand {
  using IndexCommand::IndexCommand;
  int traceClass() const override { return 2; }
  void traceName(const KOVFunctionTrace& trace, std::string_view name) const override;
  void run(const Request& request) override;
};
ORN_INDEX_COMMAND(KOVCmdClearIndexQueue, 4);
ORN_INDEX_COMMAND(KOVCmdCleanUpIndex, 28);
ORN_INDEX_COMMAND(KOVCmdReorgIndex, 18);
ORN_INDEX_COMMAND(KOVCmdUpdateIndex, 26);
ORN_INDEX_COMMAND(KOVCmdDeleteIndex, 6);
ORN_INDEX_COMMAND(KOVCmdResumeIndex, 19);
ORN_INDEX_COMMAND(KOVCmdSuspendIndex, 25);
ORN_INDEX_COMMAND(KOVCmdSetIndexFunctionStatus, 8);
ORN_INDEX_COMMAND(KOVCmdScheduleDocument, 20);

// Information
ORN_INDEX_COMMAND(KOVCmdQueryAdminTable, 15);
ORN_INDEX_COMMAND(KOVCmdGetIndexState, 29);
ORN_INDEX_COMMAND(KOVCmdGetIndexFunctionStatus, 7);
ORN_INDEX_COMMAND(KOVCmdGetIndexInfo, 13);
ORN_INDEX_COMMAND(KOVCmdGetIndexModelFile, 30);

// Indexing messages and indexing rules
ORN_INDEX_COMMAND(KOVCmdGetIndexingMessages, 11);
ORN_INDEX_COMMAND(KOVCmdDeleteIndexingMessages, 5);
ORN_INDEX_COMMAND(KOVCmdGetDocumentInputTable, 9);
ORN_INDEX_COMMAND(KOVCmdSetDocumentInputTable, 21);
ORN_INDEX_COMMAND(KOVCmdGetIndexingRules, 12);
ORN_INDEX_COMMAND(KOVCmdSetIndexingRules, 22);

#undef ORN_INDEX_COMMAND

class KOVCmdQueryServer final : public KOVCmd {
 public:
  using KOVCmd::KOVCmd;
  std::uint16_t Execute(KOVBuffer& in, KOVBuffer& out) override;
};

class KOVCmdGetIndexNames final : public KOVCmd {
 public:
  using KOVCmd::KOVCmd;
  std::uint16_t Execute(KOVBuffer& in, KOVBuffer& out) override;
};

// Alone among the commands, it answers an invalid item with a return code: 0xFFFF.
class KOVCmdCreateIndex final : public KOVCmd {
 public:
  using KOVCmd::KOVCmd;
  std::uint16_t Execute(KOVBuffer& in, KOVBuffer& out) override;
};

}  // namespace orn
