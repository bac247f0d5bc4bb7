/*
 * Builds the server's version line from release and build settings the build must define, and
 * answers the version command with it.
 */
#include "server/version.h"

#include <ostream>

#include "server/protocol.h"

// Settings of the build (src/server/CMakeLists.txt).
#if !defined(ZARVIK_RELEASE_NAME) || !defined(ZARVIK_BUILD_MONTH) || !defined(ZARVIK_BUILD_YEAR)
#error "the build must define ZARVIK_RELEASE_NAME, ZARVIK_BUILD_MONTH and ZARVIK_BUILD_YEAR"
#endif

std::string versionText() {
  return "ZARVIK version " ZARVIK_RELEASE_NAME ", " ZARVIK_BUILD_MONTH " " ZARVIK_BUILD_YEAR
         " -- server.";
}

void handleVersion(std::istream &, std::ostream &out) {
  out << "ok\n";
  // The version line goes out as one escaped text after the "ok" line.
  writeEscaped(out, versionText());
}
