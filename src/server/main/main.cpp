// zarvik-server: the verification server. It takes no arguments and talks to
// one client over standard input and standard output.

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "server/server.h"
#include "server/state.h"

int main() {
  std::atexit(releaseModelCheckerAtExit);
  // The random depth-first search order draws from this generator.
  srand48(static_cast<long>(std::time(nullptr)));
  return runServer(std::cin, std::cout);
}
