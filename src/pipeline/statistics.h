#ifndef ZARVIK_PIPELINE_STATISTICS_H
#define ZARVIK_PIPELINE_STATISTICS_H

#include "base/handle.h"
#include "base/object.h"

#include <list>
#include <string>

// Interfaces through which stores can publish counters to a collector. The
// passed/waiting lists register with a collector that arrives under
// keys::STATISTICS; the server attaches none.

namespace pipeline {

/// Something that answers counters by id.
class StatisticsProvider {
public:
  virtual ~StatisticsProvider() = default;
  /// The current value of statistic `id`. Throws Bug("Unknown statistics
  /// ID") for an id the provider does not have.
  virtual int getStatistic(int id) = 0;
};

/// One statistic as a provider registers it.
struct StatisticsEntry {
  int id; ///< passed back to getStatistic
  StatisticsProvider *provider;
  std::string category;
  std::string name;
  std::string unit;
  bool flag1;
  bool flag2;
  int number;
};

/// Receives registrations. Shared by reference.
class StatisticsCollector : public base::Object {
public:
  /// Registers one statistic.
  virtual void add(const StatisticsEntry &entry) = 0;
  /// Forgets every statistic of `provider`.
  virtual void removeProvider(StatisticsProvider *provider) = 0;
};

/// A provider that keeps a counted reference to its collector and
/// unregisters from it when it gets another one or is destroyed.
class AbstractStatisticsProvider : public StatisticsProvider {
public:
  AbstractStatisticsProvider() = default;
  AbstractStatisticsProvider(const AbstractStatisticsProvider &) = delete;
  AbstractStatisticsProvider &operator=(const AbstractStatisticsProvider &) = delete;

  /// Unregisters from the collector held, if any, then holds `collector`
  /// (null allowed) in its place. The new reference is taken before the old
  /// one is released, so setting the collector already held keeps its count.
  void setCollector(StatisticsCollector *collector);

  /// Unregisters from the collector held, if any, and releases it.
  ~AbstractStatisticsProvider() override;

  StatisticsCollector *getCollector() const { return collector.get(); }

private:
  base::Handle<StatisticsCollector> collector;
};

/// A collector that keeps a list of the entries registered with it.
class DefaultStatisticsCollector : public StatisticsCollector {
public:
  /// Appends a copy of `entry`.
  void add(const StatisticsEntry &entry) override;
  /// Erases every entry of `provider`.
  void removeProvider(StatisticsProvider *provider) override;
  /// The first entry whose category is `category`, or null.
  const StatisticsEntry *lookup(const std::string &category) const;
  /// All entries, in the order of registration.
  const std::list<StatisticsEntry> &getEntries() const { return entries; }

private:
  std::list<StatisticsEntry> entries;
};

} // namespace pipeline

#endif
