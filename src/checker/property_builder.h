// The builder that turns a query text into property records: the front end's
// query grammar drives it, the type checker checks each query and the loaded
// system's compiler turns its operand into a property expression.
//
// Syntax and type errors are diagnostics in the builder's error handler, not
// exceptions. Once an error is recorded, the later queries of the same text
// are still checked but no longer recorded, so a text with any error gives no
// usable record list.
#ifndef ZARVIK_CHECKER_PROPERTY_BUILDER_H
#define ZARVIK_CHECKER_PROPERTY_BUILDER_H

#include "base/handle.h"
#include "base/object.h"
#include "checker/job.h"
#include "compiler/compiler.h"
#include "frontend/errorhandler.h"
#include "frontend/expression.h"
#include "frontend/expressionbuilder.h"
#include "model/tctl_expression.h"
#include "typechecker/typechecker.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace checker {

/// One accepted query.
struct PropertyRecord {
  /// The line the grammar passed with the query.
  int32_t position;
  /// The record's place in the list, from 0.
  int32_t index;
  PropertyType type;
  /// The whole quantified query as the front end built it.
  ZOLT::expression_t expression;
  /// The compiled operand; for leads-to an OrExpr (premise, conclusion).
  base::Handle<model::TCTLExpression> property;
};

/// Lives only through counted references (`ZarvikSystem::newPropertyBuilder`
/// hands one out): the destructor is not public, so it can neither be
/// deleted directly nor live on the stack.
class PropertyBuilder : public base::Object, public ZOLT::ExpressionBuilder {
public:
  /// Over the compiler's parsed system: empty list and diagnostics, a type
  /// checker over that system (its construction walks the whole system),
  /// quit false. Keeps a reference to the compiler.
  /// Expects: compiler not null, its system compiled and active.
  explicit PropertyBuilder(base::Handle<compiler::Compiler> compiler);

  /// Empties the list and the diagnostics, then parses `text` (NUL
  /// terminated) with this builder. Returns the parser's result (0 or -1).
  int32_t parse(const char *text);

  const std::vector<PropertyRecord> &getProperties() const { return properties; }
  ErrorHandler &getErrors() { return *errors; }
  bool hasErrors() const { return errors->hasErrors(); }
  /// Whether the text held the keyword "quit"; nothing acts on it.
  bool isQuit() const { return quit; }

  /// One query: kinds 60 "E<>", 61 "E[]", 62 "A<>", 63 "A[]" take the top
  /// of the expression stack, 64 leads-to the two top entries (left below
  /// right). The quantified expression is type-checked; without any error
  /// in the handler it is recorded and its operand compiled. Throws Bug
  /// "Invalid property type" for another kind; compile errors pass.
  void property(int32_t kind, int32_t line) override;
  void propertyQuit() override { quit = true; }

protected:
  ~PropertyBuilder() override;

private:
  bool quit = false;
  std::vector<PropertyRecord> properties;
  base::Handle<compiler::Compiler> compiler;
  std::unique_ptr<ErrorHandler> errors;
  std::unique_ptr<ZOLT::TypeChecker> typeChecker;
};

} // namespace checker

#endif
