/*
 * One mode for the whole process, read per successor when choosing its store flag.
 */
#include "engine/reduction_mode.h"

namespace engine {

namespace {
ReductionMode mode = kNoReduction;
} // namespace

void setReductionMode(ReductionMode value) { mode = value; }
ReductionMode reductionMode() { return mode; }

} // namespace engine
