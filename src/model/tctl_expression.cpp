/*
 * Implements the conjunction, disjunction and adaptor nodes of TCTL expressions. It also holds the
 * default behaviour shared by other nodes and `makeConjunction`, which merges two clock
 * expressions into one. `restrictStates` filters a list of states in place and releases every
 * state it removes, so each state in the list is held by that list. `negate` pushes a negation
 * down by De Morgan's rules, wrapping ordinary expressions in NotExpression at the leaves.
 * `collectDisjuncts` builds a list of conjunction lists: a disjunction concatenates the lists of
 * its operands, and a conjunction takes their cross product.
 */
#include "model/tctl_expression.h"

#include <ostream>
#include <typeinfo>
#include <utility>

#include "model/clock_expr.h"
#include "model/tctl_visitor.h"

namespace model {

std::ostream &operator<<(std::ostream &out, const TCTLExpression &expression) {
  expression.print(out);
  return out;
}

// -- Defaults -----------------------------------------------------------------

StateList::iterator insertOwned(StateList &list, StateList::iterator at, GlobalState *state) {
  // The list takes over the state's reference; if insertion throws, that reference is given back
  // before rethrowing, so the caller never releases it in either case.
  try {
    return list.insert(at, state);
  } catch (...) {
    state->release();
    throw;
  }
}

void OwnedStateList::releaseAll() {
  for (GlobalState *s : states)
    s->release();
  states.clear();
}

void AbstractTCTLExpression::restrictStates(StateList &states) {
  for (auto it = states.begin(); it != states.end();) {
    if (evaluate(**it)) {
      ++it;
    } else {
      (*it)->release();
      it = states.erase(it);
    }
  }
}

void AbstractTCTLExpression::collectDisjuncts(DisjunctList &out) {
  // By default an expression forms a single disjunct that contains only itself.
  out.push_back(Disjunct{TCTLExpressionHandle(this)});
}

// -- AndExpr ------------------------------------------------------------------

AndExpr::AndExpr(TCTLExpressionHandle left, TCTLExpressionHandle right)
    : left(std::move(left)), right(std::move(right)) {
  assert(this->left && this->right);
}

AndExpr::~AndExpr() {
  right = nullptr;
  left = nullptr;
}

void AndExpr::accept(TCTLVisitor &visitor) {
  // The operands are visited before `visitAnd`, which makes the walk post-order.
  left->accept(visitor);
  right->accept(visitor);
  visitor.visitAnd(*this);
}

void AndExpr::print(std::ostream &out) const { out << '(' << *left << " and " << *right << ')'; }

TCTLExpressionHandle AndExpr::negate() {
  // not (a and b) becomes (not a) or (not b).
  TCTLExpressionHandle l = left->negate();
  TCTLExpressionHandle r = right->negate();
  return TCTLExpressionHandle(new OrExpr(std::move(l), std::move(r)));
}

bool AndExpr::evaluate(PublicState &state) {
  return left->evaluate(state) && right->evaluate(state);
}

void AndExpr::restrictStates(StateList &states) {
  // The right operand filters only the states the left operand kept.
  left->restrictStates(states);
  right->restrictStates(states);
}

void AndExpr::collectDisjuncts(DisjunctList &out) {
  DisjunctList a, b;
  left->collectDisjuncts(a);
  right->collectDisjuncts(b);
  // Every left disjunct is joined with every right one. For example, 2 left and 3 right give 6
  // concatenated disjuncts, and an empty side gives none.
  for (const Disjunct &da : a) {
    for (const Disjunct &db : b) {
      Disjunct both;
      both.reserve(da.size() + db.size());
      both.insert(both.end(), da.begin(), da.end());
      both.insert(both.end(), db.begin(), db.end());
      out.push_back(std::move(both));
    }
  }
}

bool AndExpr::isClockFree() const { return left->isClockFree() && right->isClockFree(); }

bool AndExpr::isConvex() const { return left->isConvex() && right->isConvex(); }

// -- OrExpr -------------------------------------------------------------------

OrExpr::OrExpr(TCTLExpressionHandle left, TCTLExpressionHandle right)
    : left(std::move(left)), right(std::move(right)) {}

OrExpr::~OrExpr() {
  right = nullptr;
  left = nullptr;
}

void OrExpr::accept(TCTLVisitor &visitor) {
  left->accept(visitor);
  right->accept(visitor);
  visitor.visitOr(*this);
}

void OrExpr::print(std::ostream &out) const {
  out << '(';
  // The constructor does not check for null operands, so printing shows a missing one as "(NULL)".
  if (left)
    out << *left;
  else
    out << "(NULL)";
  out << " or ";
  if (right)
    out << *right;
  else
    out << "(NULL)";
  out << ')';
}

TCTLExpressionHandle OrExpr::negate() {
  // not (a or b) becomes (not a) and (not b), built through `makeConjunction`, which may merge two
  // clock expressions into one node.
  TCTLExpressionHandle r = right->negate();
  TCTLExpressionHandle l = left->negate();
  return makeConjunction(std::move(l), std::move(r));
}

bool OrExpr::evaluate(PublicState &state) {
  return left->evaluate(state) || right->evaluate(state);
}

void OrExpr::restrictStates(StateList &states) {
  // The copies are released when an evaluation error passes through.
  OwnedStateList copies;
  // Each state is cloned, so the right operand restricts its own set while the left operand
  // restricts the originals.
  for (GlobalState *s : states)
    copies.add(s->clone());

  left->restrictStates(states);
  right->restrictStates(copies.states);

  if (!states.empty() && !copies.states.empty()) {
    for (auto c = copies.states.begin(); c != copies.states.end();) {
      bool dropped = false;
      for (auto l = states.begin(); l != states.end();) {
        // Only a left result and a copy with the same `traceIndex` are compared.
        if ((*l)->traceIndex != (*c)->traceIndex) {
          ++l;
          continue;
        }
        const int r = (*l)->relation(**c);
        if (r == 1) { // the left result covers the copy
          (*c)->release();
          // `dropped` stops `c` from being advanced again after `erase` has already returned the
          // next copy.
          c = copies.states.erase(c);
          dropped = true;
          break;
        }
        if (r == 2 || r == 3) { // the copy covers the left result
          (*l)->release();
          l = states.erase(l);
        } else {
          ++l;
        }
      }
      if (!dropped)
        ++c;
    }
  }
  // The copies that survive are appended after the left results, so the list ends up as the union
  // of both restrictions.
  states.splice(states.end(), copies.states);
}

void OrExpr::collectDisjuncts(DisjunctList &out) {
  // A disjunction contributes the left operand's disjuncts followed by the right operand's.
  left->collectDisjuncts(out);
  right->collectDisjuncts(out);
}

bool OrExpr::isClockFree() const { return left->isClockFree() && right->isClockFree(); }

bool OrExpr::isConvex() const { return left->isClockFree() && right->isConvex(); }

// -- TCTLExpressionAdaptor ----------------------------------------------------

TCTLExpressionAdaptor::TCTLExpressionAdaptor(ExpressionHandle expression)
    : expression(std::move(expression)) {
  assert(this->expression);
}

TCTLExpressionAdaptor::~TCTLExpressionAdaptor() = default;

void TCTLExpressionAdaptor::accept(TCTLVisitor &visitor) { visitor.visitAdaptor(*this); }

void TCTLExpressionAdaptor::print(std::ostream &out) const { out << "expr"; }

TCTLExpressionHandle TCTLExpressionAdaptor::negate() {
  // The ordinary expression is negated by wrapping it in a NotExpression inside a new adaptor.
  return TCTLExpressionHandle(
      new TCTLExpressionAdaptor(ExpressionHandle(new NotExpression(expression))));
}

bool TCTLExpressionAdaptor::evaluate(PublicState &state) {
  // Any nonzero value of the ordinary expression counts as true.
  return expression->evaluate(state) != 0;
}

// -- makeConjunction ----------------------------------------------------------

TCTLExpressionHandle makeConjunction(TCTLExpressionHandle left, TCTLExpressionHandle right) {
  assert(left && right);
  TCTLExpression &l = *left;
  TCTLExpression &r = *right;
  // The exact dynamic types are compared, so merging happens only when both nodes are plain
  // ClockExpr.
  if (typeid(l) == typeid(ClockExpr) && typeid(r) == typeid(ClockExpr)) {
    auto &into = static_cast<ClockExpr &>(l);
    const auto &from = static_cast<const ClockExpr &>(r).atoms;
    // A copy first: left and right may be the same node.
    const std::vector<ClockExprAtom> added(from);
    into.atoms.insert(into.atoms.end(), added.begin(), added.end());
    // The left node is changed in place and returned, now holding the right node's atoms after its
    // own.
    return left;
  }
  return TCTLExpressionHandle(new AndExpr(std::move(left), std::move(right)));
}

} // namespace model
