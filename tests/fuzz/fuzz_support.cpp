// The shared parts of the fuzz targets (fuzz_support.h) beside the memory
// budget (allocation_budget.cpp): the input budget and the silencing of the
// XML library.

#include <cstdlib>

#include <libxml/xmlerror.h>

#include "fuzz/fuzz_support.h"

namespace fuzz {

std::size_t inputBudget() {
  static const std::size_t budget = [] {
    const char *text = std::getenv("ZARVIK_FUZZ_BUDGET_MB");
    const long megabytes = text ? std::atol(text) : 0;
    return std::size_t(megabytes > 0 ? megabytes : 96) << 20;
  }();
  return budget;
}

namespace {
void dropReport(void *, const char *, ...) {}
void dropStructuredReport(void *, xmlErrorPtr) {}
} // namespace

void silenceXmlReports() {
  xmlSetGenericErrorFunc(nullptr, dropReport);
  xmlSetStructuredErrorFunc(nullptr, dropStructuredReport);
}

} // namespace fuzz
