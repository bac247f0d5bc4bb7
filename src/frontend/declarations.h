#ifndef ZARVIK_FRONTEND_DECLARATIONS_H
#define ZARVIK_FRONTEND_DECLARATIONS_H

// Records of declared variables, functions and progress measures, and the
// declarations part shared by the global scope, templates and statement
// blocks.
//
// Symbols point at these records through their user data, so records live
// in lists whose elements never move, for as long as their owner.

#include "frontend/expression.h"
#include "frontend/symbols.h"

#include <list>
#include <set>
#include <vector>

namespace ZOLT {

class BlockStatement;

struct variable_t {
  symbol_t symbol;          // its user data is this record
  expression_t initialiser; // empty when none
};

/// A user function. Owns its body, so it is never copied: records are
/// appended default-constructed and filled in place.
struct function_t {
  symbol_t symbol; // of the function type; user data this record
  // What the body itself may assign and read (filled by the type checker),
  // and the functions it calls. What a call may assign or read is the union
  // over every function reachable through `calls`, worked out when asked
  // (expression_t::changesAnyOf and friends): whole sets per function would
  // grow with the depth of the call graph, quadratically in a call chain.
  std::set<symbol_t> changes;
  std::set<symbol_t> depends;
  std::vector<function_t *> calls; // each callee once, in the order first met
  std::list<variable_t> variables; // declared inside the body
  BlockStatement *body = nullptr;  // owned; null until the builder sets it

  function_t() = default;
  function_t(const function_t &) = delete;
  function_t &operator=(const function_t &) = delete;
  /// Deletes the body first, then releases the other fields.
  ~function_t();
};

/// Every symbol a call of `f` may assign, or read: the own sets of `f` and
/// of every function reachable from it through `calls`.
std::set<symbol_t> reachableChanges(const function_t &f);
std::set<symbol_t> reachableReads(const function_t &f);

struct progress_t {
  expression_t guard; // empty for a measure without guard
  expression_t measure;
};

struct declarations_t {
  frame_t frame; // empty until the owner creates it
  std::list<variable_t> variables;
  std::list<function_t> functions;
  std::list<progress_t> progress;

  /// Appends a function named `name` of type `type` to `functions` and to
  /// `frame`, and sets `out` to the new record. Answers false when the name
  /// was already declared in `frame` itself (the function and its symbol
  /// are added all the same; the caller reports the duplicate).
  /// Expects: frame non-empty.
  bool addFunction(type_t type, const std::string &name, function_t *&out);
};

} // namespace ZOLT

#endif
