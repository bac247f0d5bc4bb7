/*
 * Fills a set of symbols during a walk of a system: a non-constant variable enters when it is
 * visited, and a template's parameters are examined after the template.
 */
#include "typechecker/persistentvariables.h"

#include "frontend/constants.h"

namespace ZOLT {

void PersistentVariables::visitVariable(variable_t &variable) {
  if (!variable.symbol.getType().hasPrefix(prefix::CONSTANT))
    variables.insert(variable.symbol);
}

void PersistentVariables::visitTemplateAfter(template_t &templ) {
  const frame_t &parameters = templ.parameters;
  if (parameters.empty())
    return;
  for (int32_t i = 0; i < parameters.getSize(); ++i) {
    symbol_t parameter = parameters[i];
    type_t type = parameter.getType();
    // A reference parameter enters even when it is constant; only a constant parameter passed by
    // value stays out.
    if (type.hasPrefix(prefix::REFERENCE) || !type.hasPrefix(prefix::CONSTANT)) {
      variables.insert(parameter);
    }
  }
}

} // namespace ZOLT
