/*
 * Maps each command word the server understands to its numeric id and handler through one fixed
 * table, which lookupCommand searches.
 */
#include "server/commands.h"

#include "server/model_commands.h"
#include "server/options.h"
#include "server/simulation_commands.h"
#include "server/verification_command.h"
#include "server/version.h"
#include "server/word_table.h"

namespace {

// Any other word is answered as unknown.
const CommandEntry commandTable[] = {
    {"newXMLSystem2", 0, handleNewXMLSystem2},
    {"syntaxCheck", 1, handleSyntaxCheck},
    {"getInitialState", 2, handleGetInitialState},
    {"getTransitions", 3, handleGetTransitions},
    {"modelCheck", 4, handleModelCheck},
    {"setOptions", 5, handleSetOptions},
    {"startState", 6, handleStartState},
    {"quit", 7, nullptr},
    {"version", 8, handleVersion},
    {"getOptionsInfo", 10, handleGetOptionsInfo},
};

} // namespace

// Delegates to findByName over the word field. A match on "quit" returns an entry whose handler is
// null, so a caller must test the handler before calling it.
const CommandEntry *lookupCommand(const char *word, std::size_t length) {
  return findByName(commandTable, &CommandEntry::word, word, length);
}
