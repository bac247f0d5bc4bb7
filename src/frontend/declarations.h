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

namespace ZOLT {

class BlockStatement;

struct variable_t {
  symbol_t symbol;          // its user data is this record
  expression_t initialiser; // empty when none
};

/// A user function. Owns its body, so it is never copied: records are
/// appended default-constructed and filled in place.
struct function_t {
  symbol_t symbol;                 // of the function type; user data this record
  std::set<symbol_t> changes;      // symbols it may assign (filled by the type checker)
  std::set<symbol_t> depends;      // symbols it reads (filled by the type checker)
  std::list<variable_t> variables; // declared inside the body
  BlockStatement *body = nullptr;  // owned; null until the builder sets it

  function_t() = default;
  function_t(const function_t &) = delete;
  function_t &operator=(const function_t &) = delete;
  /// Deletes the body first, then releases the other fields.
  ~function_t();
};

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
