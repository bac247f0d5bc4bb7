#include "server/model_commands.h"

#include <istream>
#include <ostream>
#include <vector>

#include "base/exceptions.h"
#include "frontend/errorhandler.h"
#include "frontend/system.h"
#include "server/protocol.h"
#include "typechecker/entrypoints.h"

bool loadModelAndAnswer(const std::string &text, ZOLT::TimedAutomataSystem &system,
                        std::ostream &out) {
  ErrorHandler errors;
  // The returned value is not needed: a document that is no model at all
  // is an error in the handler too.
  ZOLT::loadXmlModelFromMemory(text.c_str(), &errors, &system, true);
  out << "ok\n";
  writeDiagnostics(out, "error", errors.getErrors());
  writeDiagnostics(out, "warning", errors.getWarnings());
  out << ".\n";
  return !errors.hasErrors();
}

void writeProcesses(std::ostream &out, const ZOLT::TimedAutomataSystem &system) {
  for (const ZOLT::instance_t &process : system.getProcesses()) {
    out << process.symbol.getName() << '\n';
    out << (process.templ ? process.templ->symbol.getName() : std::string()) << '\n';
    // Parameters order by creation, which is their order in the template.
    for (const auto &binding : process.arguments) {
      out << binding.first.getName() << '\n';
      writeEscaped(out, binding.second.toString(false));
    }
    out << ".\n";
  }
  out << ".\n";
}

void handleSyntaxCheck(std::istream &in, std::ostream &out) {
  std::string text;
  if (!readBlock(in, text))
    throw ProtocolError("Protocol violation when receiving system");
  ZOLT::TimedAutomataSystem scratch;
  if (!loadModelAndAnswer(text, scratch, out)) {
    out << "0\n";
    return;
  }
  out << "1\n";
  writeWordList(out, std::vector<std::string>());
  writeWordList(out, std::vector<std::string>());
  writeProcesses(out, scratch);
}
