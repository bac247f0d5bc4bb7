#include "engine/reduction_mode.h"

namespace engine {

namespace {
int mode = 0;
} // namespace

void setReductionMode(int value) { mode = value; }
int reductionMode() { return mode; }

} // namespace engine
