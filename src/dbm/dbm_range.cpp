// The range of a zone: the refusals of constants and closed forms that no
// zone holds.

#include "base/exceptions.h"
#include "dbm/dbm.h"
#include "dbm/dbm_internal.h"

void dbm_refuse_constant(int64_t c) {
  assert(!dbm_constant_in_range(c));
  throw CheckRefused("Clock constant %lld exceeds the zone range (magnitude at most %d)",
                     static_cast<long long>(c < 0 ? -c : c), dbm_MAX_CONSTANT);
}

namespace dbm_detail {

void refuse_beyond_range() {
  throw CheckRefused("A clock difference of the zone exceeds the zone range (magnitude at most %d)",
                     dbm_MAX_CONSTANT);
}

void check_beyond_range(const int32_t *dbm, uint32_t dim) {
  for (uint32_t k = 0; k < dim * dim; ++k)
    if (dbm[k] != dbm_INFINITY && (dbm[k] < dbm_RAW_LOWEST || dbm[k] > dbm_RAW_HIGHEST))
      refuse_beyond_range();
  // A closed matrix within the range is the exact closed form; one that is
  // not closed lost a path whose bound lies beyond the range.
  if (!dbm_is_closed(dbm, dim))
    refuse_beyond_range();
}

} // namespace dbm_detail
