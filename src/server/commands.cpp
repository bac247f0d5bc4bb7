#include "server/commands.h"

#include "server/model_commands.h"
#include "server/options.h"
#include "server/version.h"
#include "server/word_table.h"

namespace {

// Only commands whose handlers exist are listed; any other word is answered
// as unknown.
const CommandEntry commandTable[] = {
    {"syntaxCheck", 1, handleSyntaxCheck},
    {"setOptions", 5, handleSetOptions},
    {"quit", 7, nullptr},
    {"version", 8, handleVersion},
    {"getOptionsInfo", 10, handleGetOptionsInfo},
};

} // namespace

const CommandEntry *lookupCommand(const char *word, std::size_t length) {
  return findByName(commandTable, &CommandEntry::word, word, length);
}
