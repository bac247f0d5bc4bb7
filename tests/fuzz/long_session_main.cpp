// Writes ROUNDS rounds of the mixed protocol session (hostile_session.h) to
// standard output, for tests/fuzz/long_session.sh.
//
// usage: long_session_input ROUNDS

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "fuzz/hostile_session.h"

int main(int argc, char **argv) {
  if (argc != 2 || std::atoi(argv[1]) <= 0) {
    std::fprintf(stderr, "usage: %s ROUNDS\n", argv[0]);
    return 2;
  }
  const fuzz::SessionRound round = fuzz::mixedRound();
  for (int k = std::atoi(argv[1]); k > 0; --k)
    std::cout << round.text;
  std::cerr << round.commands << " commands per round\n";
  return 0;
}
