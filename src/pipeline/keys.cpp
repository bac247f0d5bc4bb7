/*
 * Defines the text of each pipeline property key and gathers the keys in one array, so code can
 * walk every key in a fixed order. Receivers compare keys by address, so the array holds the very
 * addresses of the named constants, not copies of their texts.
 */
#include "pipeline/keys.h"

namespace pipeline {
namespace keys {

// Each key is its own array object, so every key has a distinct address even where two texts could
// be merged as string literals.
const char STATISTICS[] = "old-kolmerat:STATISTICS";
const char PRIORITYFUNCTION[] = "old-kolmerat:PRIORITYFUNCTION";
const char RANDOMISE[] = "old-kolmerat:RANDOMISE";
const char PASSEDSIZE[] = "old-kolmerat:PASSEDSIZE";
const char REDUCE[] = "old-kolmerat:REDUCE";
const char SORT[] = "old-kolmerat:SORT";
const char REMAINING[] = "old-kolmerat:REMAINING";
const char PRUNING[] = "old-kolmerat:PRUNING";
const char SUPCOST[] = "old-kolmerat:SUPCOST";
const char INFCOST[] = "old-kolmerat:INFCOST";
const char JOB[] = "old-kolmerat:JOB";
const char MINCOST[] = "old-kolmerat:MINCOST";
const char EXPRESSION[] = "old-kolmerat:EXPRESSION";
const char REUSE[] = "old-kolmerat:REUSE";
const char SILENT[] = "old-kolmerat:SILENT";
const char STOP[] = "old-kolmerat:STOP";
const char TRACESTORE[] = "old-kolmerat:TRACESTORE";
const char EXPRESSION_INFO[] = "old-kolmerat:EXPRESSION_INFO";
const char PWLIST[] = "old-kolmerat:PWLIST";
const char PWLISTFACTORY[] = "old-kolmerat:PWLISTFACTORY";
const char PASSEDLIST[] = "old-kolmerat:PASSEDLIST";
const char PASSEDLISTFACTORY[] = "old-kolmerat:PASSEDLISTFACTORY";
const char SYSTEM[] = "old-kolmerat:SYSTEM";

} // namespace keys

// The bound is propertyKeyCount: listing more keys than that fails to compile, and listing fewer
// would leave null entries at the end.
const char *const propertyKeys[propertyKeyCount] = {
    keys::STATISTICS, keys::PRIORITYFUNCTION,
    keys::RANDOMISE,  keys::PASSEDSIZE,
    keys::REDUCE,     keys::SORT,
    keys::REMAINING,  keys::PRUNING,
    keys::SUPCOST,    keys::INFCOST,
    keys::JOB,        keys::MINCOST,
    keys::EXPRESSION, keys::REUSE,
    keys::SILENT,     keys::STOP,
    keys::TRACESTORE, keys::EXPRESSION_INFO,
    keys::PWLIST,     keys::PWLISTFACTORY,
    keys::PASSEDLIST, keys::PASSEDLISTFACTORY,
    keys::SYSTEM,
};

} // namespace pipeline
