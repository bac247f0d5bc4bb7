// Which symbols an expression may assign or read.
//
// Every walk keeps its own stack of nodes, so deep trees do not reach the
// call stack. The order in which symbols are inserted does not matter: the
// sets order their members themselves.

#include "frontend/declarations.h"
#include "frontend/expression.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace ZOLT {

using namespace Constants;

namespace {

using symbol_set = expression_t::symbol_set;

bool isAssignment(int32_t kind) { return kind >= ASSIGN && kind <= ASSRSHIFT; }
bool isIncDec(int32_t kind) { return kind >= POSTINCREMENT && kind <= PREDECREMENT; }

// The function record a call's callee stands for, or null. The user data of
// a symbol is untyped, so it is read as a function record only when the
// symbol's type says it is a function.
function_t *calledFunction(const expression_t &call) {
  if (call.getSize() == 0 || call[0].empty())
    return nullptr;
  symbol_t callee = call[0].getSymbol();
  if (callee.empty())
    return nullptr;
  type_t type = callee.getType();
  if (type.empty() || type.getBase() != type_t::FUNCTION)
    return nullptr;
  return static_cast<function_t *>(callee.getData());
}

bool contains(const symbol_set &s, const symbol_t &symbol) {
  return !symbol.empty() && s.count(symbol) > 0;
}

bool intersects(const symbol_set &a, const symbol_set &b) {
  const auto &small = a.size() < b.size() ? a : b;
  const auto &large = a.size() < b.size() ? b : a;
  for (const symbol_t &s : small)
    if (large.count(s))
      return true;
  return false;
}

// Whether assignment target `t` designates a member of S.
bool targetIn(const expression_t &target, const symbol_set &s) {
  std::vector<const expression_t *> todo{&target};
  while (!todo.empty()) {
    const expression_t &t = *todo.back();
    todo.pop_back();
    if (t.empty())
      continue;
    const int32_t kind = t.getKind();
    if (kind == IDENTIFIER) {
      if (contains(s, t.getSymbol()))
        return true;
    } else if (kind == ARRAY || isAssignment(kind) || kind == PREINCREMENT ||
               kind == PREDECREMENT) {
      todo.push_back(&t[0]);
    } else if (kind == DOT) {
      if (contains(s, t.getSymbol()))
        return true;
      todo.push_back(&t[0]);
    } else if (kind == INLINEIF) {
      todo.push_back(&t[1]);
      todo.push_back(&t[2]);
    } else if (kind == COMMA) {
      todo.push_back(&t[1]);
    }
  }
  return false;
}

// Reference parameters that are not const: arguments passed to them may be
// assigned by the call.
template <typename F> void forEachWritableArgument(const expression_t &call, F f) {
  symbol_t callee = call[0].getSymbol();
  frame_t parameters = callee.getType().getParameters();
  if (parameters.empty())
    return;
  const uint32_t arguments = call.getSize() - 1;
  for (uint32_t j = 0; int64_t(j) < parameters.getSize() && j < arguments; ++j) {
    type_t type = parameters[int32_t(j)].getType();
    if (!type.empty() && type.hasPrefix(prefix::REFERENCE) && !type.hasPrefix(prefix::CONSTANT))
      if (f(call[j + 1]))
        return;
  }
}

// Calls `f` on every node of the tree, root first; stops when f answers true.
template <typename F> bool anyNode(const expression_t &root, F f) {
  std::vector<const expression_t *> todo{&root};
  while (!todo.empty()) {
    const expression_t &e = *todo.back();
    todo.pop_back();
    if (e.empty())
      continue;
    if (f(e))
      return true;
    for (uint32_t i = e.getSize(); i-- > 0;)
      todo.push_back(&e[i]);
  }
  return false;
}

void insert(symbol_set &s, const symbol_t &symbol) {
  if (!symbol.empty())
    s.insert(symbol);
}

void addCall(std::vector<function_t *> &calls, function_t *f) {
  if (std::find(calls.begin(), calls.end(), f) == calls.end())
    calls.push_back(f);
}

// Calls `f` on `start` and on every function reachable from it through
// `calls`, each once (recursion included); stops when f answers true.
template <typename F> bool anyReachable(const function_t *start, F f) {
  std::vector<const function_t *> todo{start};
  std::unordered_set<const function_t *> seen{start};
  while (!todo.empty()) {
    const function_t *g = todo.back();
    todo.pop_back();
    if (f(*g))
      return true;
    for (const function_t *callee : g->calls)
      if (seen.insert(callee).second)
        todo.push_back(callee);
  }
  return false;
}

} // namespace

bool expression_t::changesAnyOf(const symbol_set &s) const {
  return anyNode(*this, [&s](const expression_t &e) {
    const int32_t kind = e.getKind();
    if (isAssignment(kind) || isIncDec(kind))
      return targetIn(e[0], s);
    if (kind == FUNCALL) {
      function_t *f = calledFunction(e);
      if (!f)
        return false;
      bool changes = false;
      forEachWritableArgument(
          e, [&](const expression_t &argument) { return changes = targetIn(argument, s); });
      return changes ||
             anyReachable(f, [&s](const function_t &g) { return intersects(g.changes, s); });
    }
    return false;
  });
}

bool expression_t::refersToAnyOf(const symbol_set &s) const {
  return anyNode(*this, [&s](const expression_t &e) {
    const int32_t kind = e.getKind();
    if (kind == IDENTIFIER)
      return contains(s, e.getSymbol());
    if (kind == FUNCALL) {
      function_t *f = calledFunction(e);
      return f && anyReachable(f, [&s](const function_t &g) { return intersects(g.depends, s); });
    }
    return false;
  });
}

void expression_t::collectPossibleWrites(symbol_set &s) const {
  std::vector<function_t *> calls;
  collectOwnWrites(s, calls);
  for (function_t *f : calls)
    anyReachable(f, [&s](const function_t &g) {
      s.insert(g.changes.begin(), g.changes.end());
      return false;
    });
}

void expression_t::collectPossibleReads(symbol_set &s) const {
  std::vector<function_t *> calls;
  collectOwnReads(s, calls);
  for (function_t *f : calls)
    anyReachable(f, [&s](const function_t &g) {
      s.insert(g.depends.begin(), g.depends.end());
      return false;
    });
}

std::set<symbol_t> reachableChanges(const function_t &f) {
  std::set<symbol_t> s;
  anyReachable(&f, [&s](const function_t &g) {
    s.insert(g.changes.begin(), g.changes.end());
    return false;
  });
  return s;
}

std::set<symbol_t> reachableReads(const function_t &f) {
  std::set<symbol_t> s;
  anyReachable(&f, [&s](const function_t &g) {
    s.insert(g.depends.begin(), g.depends.end());
    return false;
  });
  return s;
}

void expression_t::collectOwnWrites(symbol_set &s, std::vector<function_t *> &calls) const {
  anyNode(*this, [&](const expression_t &e) {
    const int32_t kind = e.getKind();
    if ((isAssignment(kind) || isIncDec(kind)) && !e[0].empty()) {
      insert(s, e[0].getSymbol());
    } else if (kind == FUNCALL) {
      if (function_t *f = calledFunction(e)) {
        addCall(calls, f);
        forEachWritableArgument(e, [&s](const expression_t &argument) {
          if (!argument.empty())
            insert(s, argument.getSymbol());
          return false;
        });
      }
    }
    return false;
  });
}

void expression_t::collectOwnReads(symbol_set &s, std::vector<function_t *> &calls) const {
  anyNode(*this, [&](const expression_t &e) {
    const int32_t kind = e.getKind();
    if (kind == IDENTIFIER) {
      insert(s, e.getSymbol());
    } else if (kind == FUNCALL) {
      if (function_t *f = calledFunction(e))
        addCall(calls, f);
    }
    return false;
  });
}

} // namespace ZOLT
