/*
 * Wraps each server command handler so that only exceptions the command loop answers, or may
 * rightly end a session on, pass through to it; any other exception is reported on standard error
 * and aborts the process. guardedLookup takes the server's own lookup result and returns the
 * wrapped entry with the same id. resetServer puts the shared server globals back to their start
 * values, so each input or test begins as a new process would.
 */
#include "fuzz/fuzz_server.h"

#include <cstdio>
#include <cstdlib>
#include <istream>
#include <new>
#include <ostream>
#include <stdexcept>

#include "base/exceptions.h"
#include "frontend/system.h"
#include "server/model_commands.h"
#include "server/options.h"
#include "server/simulation_commands.h"
#include "server/state.h"
#include "server/verification_command.h"
#include "server/version.h"

namespace {

// Each listed class is rethrown unchanged for the loop to answer. The clauses are tried in order,
// so every allowed class must stay above the std::exception clause; below it, an allowed class
// derived from std::exception would abort instead.
template <CommandHandler handler> void guarded(std::istream &in, std::ostream &out) {
  try {
    handler(in, out);
  } catch (const ProtocolError &) {
    throw;
  } catch (const InputError &) {
    throw;
  } catch (const CheckRefused &) {
    throw;
  } catch (const std::bad_alloc &) {
    throw;
  } catch (const std::runtime_error &) { // the XML reader's structural errors
    throw;
  } catch (const RuntimeError &) {
    throw;
  } catch (const SystemException &) {
    throw;
  } catch (const InvalidOptionsException &) {
    throw;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "unexpected failure reached the command loop: %s\n", e.what());
    std::abort();
  } catch (...) {
    std::fprintf(stderr, "a failure that is no std::exception reached the command loop\n");
    std::abort();
  }
}

// Ids must match those lookupCommand gives; a command that has a handler but whose id is missing
// here aborts in guardedLookup.
const CommandEntry guardedTable[] = {
    {"newXMLSystem2", 0, guarded<handleNewXMLSystem2>},
    {"syntaxCheck", 1, guarded<handleSyntaxCheck>},
    {"getInitialState", 2, guarded<handleGetInitialState>},
    {"getTransitions", 3, guarded<handleGetTransitions>},
    {"modelCheck", 4, guarded<handleModelCheck>},
    {"setOptions", 5, guarded<handleSetOptions>},
    {"startState", 6, guarded<handleStartState>},
    {"version", 8, guarded<handleVersion>},
    {"getOptionsInfo", 10, guarded<handleGetOptionsInfo>},
};

} // namespace

namespace fuzz {

const CommandEntry *guardedLookup(const char *word, std::size_t length) {
  const CommandEntry *entry = lookupCommand(word, length);
  // An unknown word (nullptr) or an entry without a handler goes back unchanged, so the loop
  // answers it as it would unguarded.
  if (entry == nullptr || entry->handler == nullptr)
    return entry;
  for (const CommandEntry &g : guardedTable)
    if (g.id == entry->id)
      return &g;
  std::fprintf(stderr, "command %s has no guarded handler\n", entry->word);
  std::abort();
}

void resetServer() {
  // The model checker is released before the parsed system it was built on is deleted.
  releaseModelChecker();
  delete currentSystem;
  currentSystem = nullptr;
  // These values are reset by hand; a new piece of server state also needs a line here, or it
  // leaks from one input into the next.
  serverOptions = ServerOptions();
  zoneFormat = 1;
  normalise = false;
  storeFlag = false;
}

} // namespace fuzz
