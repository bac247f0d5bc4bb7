#include "server/commands.h"

#include <cassert>
#include <cstring>

#include "server/model_commands.h"
#include "server/options.h"
#include "server/version.h"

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

const CommandEntry* lookupCommand(const char* word, std::size_t length) {
  assert(word != nullptr || length == 0);
  for (const CommandEntry& entry : commandTable) {
    if (std::strlen(entry.word) == length &&
        std::memcmp(entry.word, word, length) == 0)
      return &entry;
  }
  return nullptr;
}
