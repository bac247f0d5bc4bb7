/*
 * Runs the command loop: it reads one line per command, looks up its word and calls the handler.
 * Any exception that escapes the read, the lookup or the handler is turned into an error answer by
 * answerException. A failure that answerException calls fatal ends the loop with status 1. End of
 * input drops the model checker and returns 0.
 */
#include "server/server.h"

#include <cassert>
#include <istream>
#include <new>
#include <ostream>
#include <string>

#include "base/exceptions.h"
#include "server/protocol.h"
#include "server/state.h"

// A setting of the build (src/server/CMakeLists.txt).
#ifndef ZARVIK_OUT_OF_MEMORY_PAGE
#error "the build must define ZARVIK_OUT_OF_MEMORY_PAGE"
#endif

bool answerException(const std::exception_ptr &error, std::ostream &out) {
  assert(error);
  try {
    // Rethrowing lets the catch clauses choose the answer by class. std::bad_alloc derives from
    // std::exception, so its clause must stay ahead of the general one.
    std::rethrow_exception(error);
  } catch (const ProtocolError &e) {
    out << "error\n" << e.what() << "\n.\n";
    return true;
  } catch (const InputError &e) {
    out << "error\n" << e.what() << "\n.\n";
    return true;
  } catch (const CheckRefused &e) {
    out << "error\n" << e.what() << "\n.\n";
    return true;
  } catch (const std::bad_alloc &) {
    out << "error\nOut of memory. See \n" ZARVIK_OUT_OF_MEMORY_PAGE "\nfor more information.\n.\n";
    return true;
  } catch (const std::exception &e) {
    out << "error\nCAUGHT EXCEPTION: " << e.what() << "\n.\n";
    return false;
  }
}

int runServer(std::istream &in, std::ostream &out, CommandLookup lookup) {
  assert(lookup != nullptr);
  out << "ok\n.\n";
  out.flush();
  std::string line;
  for (;;) {
    try {
      if (!readLine(in, line)) {
        releaseModelChecker();
        return 0;
      }
      if (line.empty())
        continue;
      // The rest of an overlong line has been read with it, so it can never
      // be taken for a further command.
      if (line.size() > maxCommandLine)
        line.resize(maxCommandLine);
      const CommandEntry *command = lookup(line.data(), line.size());
      if (command == nullptr)
        throw ProtocolError("%s: Unknown command", line.c_str());
      // An entry without a handler returns 0 at once and writes nothing; the model checker is not
      // released here.
      if (command->handler == nullptr)
        return 0; // "quit"
      command->handler(in, out);
      out.flush();
    } catch (...) {
      const bool goOn = answerException(std::current_exception(), out);
      out.flush();
      if (!goOn)
        return 1;
    }
  }
}
