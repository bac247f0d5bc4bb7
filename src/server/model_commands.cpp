#include "server/model_commands.h"

#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "base/exceptions.h"
#include "base/handle.h"
#include "checker/model_checker.h"
#include "frontend/errorhandler.h"
#include "frontend/system.h"
#include "model/tables.h"
#include "server/options.h"
#include "server/protocol.h"
#include "server/state.h"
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
  // Written only once it is whole: a failure is answered by the error alone.
  AnswerText answer;
  if (!loadModelAndAnswer(text, scratch, answer)) {
    answer << "0\n";
  } else {
    answer << "1\n";
    writeWordList(answer, std::vector<std::string>());
    writeWordList(answer, std::vector<std::string>());
    writeProcesses(answer, scratch);
  }
  answer.sendTo(out);
}

namespace {

bool isHidden(const std::string &name) { return !name.empty() && name[0] == '#'; }

// The names a client shows values under: the integer variables, then the
// meta variables a state text carries.
std::vector<std::string> variableNames() {
  std::vector<std::string> names;
  for (const model::VariableEntry &entry : model::integerTable.entries())
    names.push_back(entry.name);
  for (const model::VariableEntry &entry : model::metaTable.entries())
    if (!isHidden(entry.name))
      names.push_back(entry.name);
  return names;
}

std::vector<std::string> clockNames() {
  std::vector<std::string> names;
  for (const model::ClockEntry &entry : model::ClockInfo::entries())
    if (entry.index != model::ClockInfo::hiddenClock())
      names.push_back(entry.name);
  return names;
}

} // namespace

void handleNewXMLSystem2(std::istream &in, std::ostream &out) {
  releaseModelChecker();
  std::string text;
  if (!readBlock(in, text))
    throw ProtocolError("Protocol violation when receiving system");
  std::unique_ptr<ZOLT::TimedAutomataSystem> parsed(new ZOLT::TimedAutomataSystem);
  AnswerText answer;
  if (!loadModelAndAnswer(text, *parsed, answer)) {
    answer << "0\n";
    answer.sendTo(out);
    return;
  }
  answer << "1\n";
  // Built before the model is adopted: when compiling fails, the previous
  // model stays current.
  base::Handle<checker::ModelChecker> made(new checker::ModelChecker(parsed.get(), serverOptions));
  writeWordList(answer, variableNames());
  writeWordList(answer, clockNames());
  writeProcesses(answer, *parsed);
  adoptModelChecker(made.get());
  delete currentSystem;
  currentSystem = parsed.release();
  answer.sendTo(out);
}
