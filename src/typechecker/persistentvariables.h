#ifndef ZARVIK_TYPECHECKER_PERSISTENTVARIABLES_H
#define ZARVIK_TYPECHECKER_PERSISTENTVARIABLES_H

#include "frontend/system.h"

#include <set>

namespace ZOLT {

/// Collects, over a walk of a whole system, the symbols whose change is a
/// side effect: the non-constant variables declared globally or in a
/// template, and every template parameter except a constant passed by
/// value. Constants, function parameters and locals, select symbols and
/// bound variables of iterations and quantifiers never enter the set.
///
/// The set is ordered like every set of symbols (by creation); it is used
/// for membership tests only.
class PersistentVariables : public SystemVisitor {
public:
  /// Inserts the variable's symbol unless its type is constant.
  void visitVariable(variable_t &variable) override;
  /// Inserts every parameter that is a reference or not constant.
  void visitTemplateAfter(template_t &templ) override;

  const std::set<symbol_t> &get() const { return variables; }

private:
  std::set<symbol_t> variables;
};

} // namespace ZOLT

#endif
