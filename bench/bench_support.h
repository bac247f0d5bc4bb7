// Model set-up shared by the benchmark programs: Fischer's protocol as
// printed by bench/models/fischer.py, as text and compiled. Header-only:
// each benchmark executable links only its own library and what that links.
#pragma once

#include "compiler/compiler.h"
#include "frontend/errorhandler.h"
#include "frontend/system.h"
#include "model/system.h"
#include "model/tables.h"
#include "typechecker/entrypoints.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace bench {

/// The XML text of Fischer's protocol for n >= 1 processes (K = 10), as
/// bench/models/fischer.py prints it. Throws std::runtime_error when the
/// generator cannot be run or fails.
inline std::string fischerText(int n) {
  std::string script = __FILE__;
  script = script.substr(0, script.rfind('/')) + "/models/fischer.py";
  std::string command = "python3 '" + script + "' " + std::to_string(n);
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    throw std::runtime_error("cannot run " + command);
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    text.append(buffer, got);
  if (pclose(pipe) != 0 || text.empty())
    throw std::runtime_error("failed: " + command);
  return text;
}

/// One compiled and finalised Fischer model of n processes. The process-wide
/// tables (channels, clocks, integers, meta variables) are cleared first and
/// then hold its layout while it lives, so only one exists at a time. Throws
/// std::runtime_error when the model does not load.
struct Fischer {
  explicit Fischer(int n) {
    model::ChannelInfo::clear();
    model::ClockInfo::clear();
    model::integerTable.clear();
    model::metaTable.clear();
    std::string text = fischerText(n);
    ZOLT::ErrorHandler errors;
    ZOLT::loadXmlModelFromMemory(text.c_str(), &errors, &parsed, true);
    if (errors.hasErrors())
      throw std::runtime_error("model errors: " + errors.getErrors().front().message);
    compiler = base::Handle<compiler::Compiler>(new compiler::Compiler(&parsed));
    system = compiler->compile();
    system->finalise();
  }

  ZOLT::TimedAutomataSystem parsed;
  base::Handle<compiler::Compiler> compiler;
  model::SystemHandle system;
};

} // namespace bench
