// Placeholder definitions until the liveness and leads-to searches land in
// their own files (which replace this one).
#include "base/exceptions.h"
#include "checker/model_checker.h"

namespace checker {

LivenessResult ModelChecker::runLiveness(base::Handle<model::TCTLExpression>) {
  throw Bug("Not implemented");
}

LeadsToResult ModelChecker::runLeadsTo(base::Handle<model::TCTLExpression>) {
  throw Bug("Not implemented");
}

} // namespace checker
