// Rewrites of front-end expressions: the parts of a clock constraint, and
// the substitution of a value for a bound name.

#include "compiler/compiler.h"

#include "frontend/constants.h"

#include <utility>
#include <vector>

namespace compiler {

using ZOLT::expression_t;
using ZOLT::type_t;
namespace K = ZOLT::Constants;

void decomposeConstraint(ConstraintParts &parts, const expression_t &e, bool sign) {
  // Depth-first, left operand before right, as the recursive definition
  // visits them; an explicit stack keeps long sums off the machine stack.
  std::vector<std::pair<expression_t, bool>> work;
  work.emplace_back(e, sign);
  while (!work.empty()) {
    const expression_t current = work.back().first;
    const bool positive = work.back().second;
    work.pop_back();
    const type_t type = current.getType();
    if (!type.empty() && type.getBase() == type_t::INT) {
      const position_t &at = current.getPosition();
      if (positive) {
        parts.bound =
            parts.bound.empty()
                ? expression_t::createUnary(at, K::UNARY_MINUS, current, type_t::INT)
                : expression_t::createBinary(at, K::MINUS, parts.bound, current, type_t::INT);
      } else {
        parts.bound = parts.bound.empty() ? current
                                          : expression_t::createBinary(at, K::PLUS, parts.bound,
                                                                       current, type_t::INT);
      }
    } else if (current.getKind() == K::PLUS) {
      work.emplace_back(current[1], positive);
      work.emplace_back(current[0], positive);
    } else if (current.getKind() == K::MINUS) {
      work.emplace_back(current[1], !positive);
      work.emplace_back(current[0], positive);
    } else if (positive) {
      parts.positive = current;
    } else {
      parts.negative = current;
    }
  }
}

expression_t substituteSymbol(const expression_t &e, const ZOLT::symbol_t &symbol, int32_t value) {
  if (e.empty())
    return e;
  // Post-order over an explicit stack: a node is rebuilt once all its
  // operands are; `replaced` holds the new operands of the nodes on the
  // stack, and a node is cloned only when one of them changed.
  struct Frame {
    expression_t node;
    uint32_t next = 0;
    size_t firstResult = 0;
  };
  std::vector<Frame> stack;
  std::vector<expression_t> results;
  stack.push_back(Frame{e, 0, 0});
  while (true) {
    Frame &top = stack.back();
    if (top.next < top.node.getSize()) {
      const expression_t child = top.node[top.next++];
      if (child.empty()) {
        results.push_back(child);
        continue;
      }
      stack.push_back(Frame{child, 0, results.size()});
      continue;
    }
    expression_t done;
    if (top.node.getKind() == K::IDENTIFIER && top.node.getSymbol() == symbol) {
      done = expression_t::createConstant(top.node.getPosition(), value);
    } else {
      bool changed = false;
      for (uint32_t k = 0; k < top.node.getSize(); ++k)
        changed = changed || results[top.firstResult + k] != top.node[k];
      if (changed) {
        done = top.node.clone();
        for (uint32_t k = 0; k < top.node.getSize(); ++k)
          done[k] = results[top.firstResult + k];
      } else {
        done = top.node;
      }
    }
    const size_t first = top.firstResult;
    stack.pop_back();
    results.resize(first);
    if (stack.empty())
      return done;
    results.push_back(done);
  }
}

} // namespace compiler
