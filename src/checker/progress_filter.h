// The stage that tells the job about every transition the exploration
// computes. The reachability chain puts it right after the transition
// enumeration when progress reports are asked for ("old-kolmerat:SILENT"
// false); the registry hands it out as "progress-filter".
#ifndef ZARVIK_CHECKER_PROGRESS_FILTER_H
#define ZARVIK_CHECKER_PROGRESS_FILTER_H

#include "checker/job.h"
#include "engine/transition_item.h"
#include "pipeline/connectable.h"

namespace checker {

class JobProgressFilter
    : public pipeline::AbstractFilter<engine::TransitionItem, engine::TransitionItem> {
public:
  /// "old-kolmerat:JOB" (AbstractJob*, not counted) sets the job; every other
  /// key is ignored.
  void setProperty(const char *key, void *value) override;
  /// The job's `progress` (when a job is set), then the output's answer.
  /// When `progress` throws, the item's state is released before the
  /// exception passes. Expects: output connected.
  bool put(engine::TransitionItem *item) override;

  AbstractJob *getJob() const { return job; }

private:
  AbstractJob *job = nullptr;
};

/// The registry's factory for "progress-filter".
pipeline::Connectable *newJobProgressFilter();

} // namespace checker

#endif
