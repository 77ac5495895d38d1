// The document input table, read and changed in every way. An input is the file.
#include "code/headers/admin/document_input_table.h"
#include "platform/documents/document_rules.h"
#include "platform/services/buffer.h"
#include "tests/fuzz/target.h"

namespace orn::test {
namespace {

class InputTable : public FuzzTarget {
 public:
  std::vector<Bytes> seeds() override {
    Bytes body;
    // The first seed is a table with an empty body. Since body is never cleared, each further seed
    // holds one more rule than the last, up to four.
    std::vector<Bytes> seeds = {inputTableFile(body)};
    for (const InputRule& rule :
         {assumedDefaultRule(), KOVDefaultDitEntry("txt", kSectionedTextFormat, 850, 6001).rule(),
          KOVExcludeDitEntry("bak").rule(), KOVDocumentModelDitEntry("article", 819).rule()}) {
      appendBytes(body, inputRuleBytes(rule));
      seeds.push_back(inputTableFile(body));
    }
    return seeds;
  }

  // The file is replaced for each input, while table_ lives on through all of them. apply and
  // report come first because change rewrites the rules that the input brought.
  bool run(ByteView input) override {
    writeFile(directory_ / kInputTableFileName, input);
    const bool applied = succeeds([&] { apply(input); });
    const bool reported = succeeds([&] { report(); });
    // change stands before the && so that it runs even when the input was refused; at the end of
    // the chain it would be skipped.
    return succeeds([&] { change(); }) && applied && reported;
  }

 private:
  static void apply(ByteView file) {
    // Reads the rules straight from the input's bytes, without table_.
    const DocumentRules rules(inputTableBody(file, kInputTableFileName), nullptr);
    require(rules.ruleFor("no extension") != nullptr, "there is always a default rule");
    // Any answer will do for these names; the lookups only must not fail.
    for (const char* id : {"a.txt", "a.bak", "a."}) rules.ruleFor(id);
  }

  void report() {
    KOVNormalBuffer reply;
    table_.write(reply);
    KOVDefaultDitEntry rule;
    if (table_.getIndexingRules(rule)) rule.write(reply);
    KOVDocumentModelDitEntry model;
    if (table_.getIndexingRules(model)) model.write(reply);
  }

  void change() {
    table_.setIndexingRules(KOVDefaultDitEntry("txt", kPlainTextFormat, 437, 1));
    table_.setIndexingRules(KOVDocumentModelDitEntry("other", 819));
    table_.setIndexingRules(KOVExcludeDitEntry("bak"));

    // Made with zeros, so that a 437 found below can only have come from the table.
    KOVDefaultDitEntry rule("txt", 0, 0, 0);
    KOVDocumentModelDitEntry model;
    // A setting that fails with a proper error ends change earlier and merely counts as refused.
    // One that seems to work but reads back differently is a fault, since succeeds lets the
    // exception of require pass.
    require(table_.getIndexingRules(rule) && rule.get_ccsid() == 437 &&
                table_.getIndexingRules(model) && model.get_name() == "other",
            "rules that were set are read back");
  }

  // Declared before table_, which is built on its location.
  TempDirectory directory_;
  KOVDocumentInputTable table_{directory_.location()};
};

}  // namespace

std::unique_ptr<FuzzTarget> makeInputTableTarget() { return std::make_unique<InputTable>(); }

}  // namespace orn::test
