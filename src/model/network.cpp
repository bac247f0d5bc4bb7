/*
 * Holds the process-wide verbose-evaluation flag in a file-local variable and prints an evaluation
 * failure only while that flag is set.
 */
#include "model/network.h"

#include <cstdio>

namespace model {

namespace {
bool verboseEvaluation = false;
} // namespace

void setVerboseEvaluation(bool on) { verboseEvaluation = on; }

bool isVerboseEvaluation() { return verboseEvaluation; }

void reportEvaluationFailure(const char *prefix, const std::exception &error) {
  if (verboseEvaluation)
    std::fprintf(stderr, "%s%s\n", prefix, error.what());
}

} // namespace model
