#include "checker/progress_filter.h"

#include "pipeline/keys.h"

#include <cassert>

namespace checker {

void JobProgressFilter::setProperty(const char *key, void *value) {
  if (key == pipeline::keys::JOB)
    job = static_cast<AbstractJob *>(value);
}

bool JobProgressFilter::put(engine::TransitionItem *item) {
  assert(output);
  if (job) {
    try {
      job->progress();
    } catch (...) {
      // The item is this stage's until it is passed on.
      item->first->release();
      throw;
    }
  }
  return output->put(item);
}

pipeline::Connectable *newJobProgressFilter() { return new JobProgressFilter(); }

} // namespace checker
