/*
 * Runs the saturating increment of one meta variable; the rest of the class is inline.
 */
#include "model/increment_meta.h"

#include <cstdint>

namespace model {

int32_t IncrementMeta::evaluate(PublicState &state) {
  int32_t &value = state.getMetaVariables()[index];
  if (value < INT32_MAX)
    ++value;
  return 0;
}

} // namespace model
