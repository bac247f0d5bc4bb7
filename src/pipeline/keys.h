#ifndef ZARVIK_PIPELINE_KEYS_H
#define ZARVIK_PIPELINE_KEYS_H

#include <cstddef>

// The pipeline property keys: process-wide constant texts "old-kolmerat:"
// followed by the key's name, passed to Connectable::setProperty.
//
// A receiver recognises a key by its address only:
//     if (key == pipeline::keys::STOP) ...
// A key given as an equal text at another address is unknown and ignored.
// Each comment names what the untyped value points to; the value is only
// lent for the duration of the call. The three cost keys are the exception:
// their value is the cost function's own address, converted to void*, not a
// pointer to it.

namespace pipeline {
namespace keys {

extern const char STATISTICS[];        ///< StatisticsCollector*
extern const char PRIORITYFUNCTION[];  ///< a priority function, stored as given
extern const char RANDOMISE[];         ///< a flag: on when the pointer is not null
extern const char PASSEDSIZE[];        ///< int*: bits of a bit-state table
extern const char REDUCE[];            ///< bool*: compact storage
extern const char SORT[];              ///< no value; nobody reads it
extern const char REMAINING[];         ///< no value; nobody reads it
extern const char PRUNING[];           ///< int (*)(GlobalState*) itself, or null: pruning cost
extern const char SUPCOST[];           ///< int (*)(GlobalState*) itself, or null: kept, unused
extern const char INFCOST[];           ///< int (*)(GlobalState*) itself, or null: kept, unused
extern const char JOB[];               ///< AbstractJob*: the job being checked
extern const char MINCOST[];           ///< the best cost found by the minimum-cost sink
extern const char EXPRESSION[];        ///< TCTLExpression*: the property checked
extern const char REUSE[];             ///< bool*: the earlier exploration may be reused
extern const char SILENT[];            ///< bool*: true when progress is not reported
extern const char STOP[];              ///< bool* pointing at true: stop the exploration
extern const char TRACESTORE[];        ///< TraceStore*, or null when no trace is kept
extern const char EXPRESSION_INFO[];   ///< NormalisationInfo*: clock bounds
extern const char PWLIST[];            ///< the passed/waiting list of a reachability stage
extern const char PWLISTFACTORY[];     ///< function that creates the passed/waiting list
extern const char PASSEDLIST[];        ///< the passed list of the liveness search
extern const char PASSEDLISTFACTORY[]; ///< function that creates the passed list
extern const char SYSTEM[];            ///< System*: the compiled system (keepers count it)

} // namespace keys

/// Number of property keys.
constexpr size_t propertyKeyCount = 23;

/// The keys in their fixed order, STATISTICS first and SYSTEM last; each
/// entry is the key's own address.
extern const char *const propertyKeys[propertyKeyCount];

} // namespace pipeline

#endif
