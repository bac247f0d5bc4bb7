/*
 * Builds property records from query text. parse clears the list and diagnostics and hands the
 * text to the front-end parser, which calls property for each query with its kind and line.
 * property pops the operand or operands off the expression stack, builds the quantified expression
 * and type-checks it. Only when the handler holds no error does it map the kind to a property type
 * and compile the operand through the system's compiler, with leads-to compiling both sides into
 * one OrExpr. newPropertyBuilder compiles the system before making a builder over its compiler.
 */
#include "checker/property_builder.h"

#include "base/exceptions.h"
#include "checker/zarvik_system.h"
#include "frontend/constants.h"
#include "frontend/parser.h"
#include "model/tctl_expression.h"

#include <cassert>

namespace checker {

namespace K = ZOLT::Constants;

PropertyBuilder::PropertyBuilder(base::Handle<compiler::Compiler> compiler)
    : ZOLT::ExpressionBuilder(*compiler->getSystem()), compiler(compiler),
      errors(new ErrorHandler()),
      typeChecker(new ZOLT::TypeChecker(compiler->getSystem(), errors.get())) {}

PropertyBuilder::~PropertyBuilder() = default;

int32_t PropertyBuilder::parse(const char *text) {
  assert(text);
  properties.clear();
  errors->clear();
  return parsePropertyText(text, this, errors.get());
}

void PropertyBuilder::property(int32_t kind, int32_t line) {
  ZOLT::expression_t query;
  bool complete;
  // The test relies on the kinds EF to AG forming one contiguous range; each of them takes a
  // single operand.
  if (kind >= K::EF && kind <= K::AG) {
    ZOLT::expression_t operand;
    complete = takeExpression(operand);
    query = ZOLT::expression_t::createUnary(position, kind, operand, ZOLT::type_t::UNKNOWN);
  } else if (kind == K::LEADSTO) {
    std::vector<ZOLT::expression_t> operands;
    complete = takeExpressions(2, operands);
    query = ZOLT::expression_t::createBinary(position, kind, operands[0], operands[1],
                                             ZOLT::type_t::UNKNOWN);
  } else {
    throw Bug("Invalid property type");
  }
  if (!complete)
    missingExpression(); // reported by the parser as a diagnostic

  typeChecker->checkProperty(query);
  // Any error in the handler, including one left by an earlier query of the same text, stops the
  // recording.
  if (errors->hasErrors())
    return;

  // The index is the list size before the push, so records are numbered 0, 1, 2 in order of
  // acceptance.
  PropertyRecord record{line, static_cast<int32_t>(properties.size()), kReachable, query, nullptr};
  switch (kind) {
  case K::EF:
    record.type = kReachable;
    break;
  case K::EG:
    record.type = kPersistent;
    break;
  case K::AF:
    record.type = kInevitable;
    break;
  case K::AG:
    record.type = kAlways;
    break;
  default:
    record.type = kLeadsTo;
    break;
  }
  if (record.type == kLeadsTo)
    record.property = model::TCTLExpressionHandle(new model::OrExpr(
        compiler->makeTCTLExpression(query[0]), compiler->makeTCTLExpression(query[1])));
  else
    record.property = compiler->makeTCTLExpression(query[0]);
  properties.push_back(std::move(record));
}

base::Handle<PropertyBuilder> ZarvikSystem::newPropertyBuilder() {
  compile();
  return base::Handle<PropertyBuilder>(new PropertyBuilder(getCompiler()));
}

} // namespace checker
