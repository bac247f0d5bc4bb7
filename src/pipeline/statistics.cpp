/*
 * Implements a provider unregistering from its collector, and a list-based collector that stores
 * registrations and finds them by category.
 */
#include "pipeline/statistics.h"

namespace pipeline {

void AbstractStatisticsProvider::setCollector(StatisticsCollector *newCollector) {
  if (collector)
    collector->removeProvider(this);
  collector = newCollector;
}

AbstractStatisticsProvider::~AbstractStatisticsProvider() {
  if (collector)
    collector->removeProvider(this);
}

void DefaultStatisticsCollector::add(const StatisticsEntry &entry) { entries.push_back(entry); }

void DefaultStatisticsCollector::removeProvider(StatisticsProvider *provider) {
  // Erases every entry of the provider and keeps all others; an unknown provider leaves the list
  // unchanged.
  entries.remove_if([provider](const StatisticsEntry &e) { return e.provider == provider; });
}

const StatisticsEntry *DefaultStatisticsCollector::lookup(const std::string &category) const {
  for (const StatisticsEntry &e : entries)
    if (e.category == category)
      return &e;
  return nullptr;
}

} // namespace pipeline
