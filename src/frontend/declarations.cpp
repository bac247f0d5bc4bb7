/*
 * Frees a function's owned body and adds function records to a declarations part.
 */
#include "frontend/declarations.h"
#include "frontend/statement.h"

#include <cassert>

namespace ZOLT {

function_t::~function_t() {
  delete body;
  body = nullptr;
}

bool declarations_t::addFunction(type_t type, const std::string &name, function_t *&out) {
  assert(!frame.empty());
  // Checked before the new symbol is added, so only an earlier declaration counts as a duplicate.
  const bool duplicate = frame.indexOf(name) != -1;
  functions.emplace_back();
  function_t &f = functions.back();
  f.symbol = frame.addSymbol(name, std::move(type), &f);
  out = &f;
  return !duplicate;
}

} // namespace ZOLT
