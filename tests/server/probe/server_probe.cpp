// The server's process around a command table with a few extra commands
// that fail on request, so that the protocol tests can drive the answers to
// failures that no real command raises on demand, through a real process:
// its output as flushed at exit and its exit status.
//
//   "fail-bug"     writes a partial answer, then throws Bug
//   "fail-input"   writes "ok", then throws InputError
//   "fail-memory"  throws std::bad_alloc
//
// Every other word goes to the server's own table.

#include <cstdlib>
#include <iostream>
#include <new>

#include "base/exceptions.h"
#include "server/server.h"
#include "server/state.h"
#include "server/word_table.h"

namespace {

void failBug(std::istream &, std::ostream &out) {
  out << "ok\npartial answer\n";
  throw Bug("Invalid property type");
}

void failInput(std::istream &, std::ostream &out) {
  out << "ok\n";
  throw InputError("syntax error in query. 1.0");
}

void failMemory(std::istream &, std::ostream &) { throw std::bad_alloc(); }

const CommandEntry probes[] = {
    {"fail-bug", 100, failBug}, {"fail-input", 101, failInput}, {"fail-memory", 102, failMemory}};

const CommandEntry *probeLookup(const char *word, std::size_t length) {
  const CommandEntry *probe = findByName(probes, &CommandEntry::word, word, length);
  return probe ? probe : lookupCommand(word, length);
}

} // namespace

int main() {
  std::atexit(releaseModelCheckerAtExit);
  return runServer(std::cin, std::cout, probeLookup);
}
