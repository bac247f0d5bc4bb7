// The visitor over property expressions. Conjunctions and disjunctions
// show their operands before themselves, left before right, so a walk
// reaches the nodes in post-order. Every default does nothing. Not
// reference-counted.
#ifndef ZARVIK_MODEL_TCTL_VISITOR_H
#define ZARVIK_MODEL_TCTL_VISITOR_H

namespace checker {
// The deadlock atom and its negation, built by the property checker on
// model::AbstractTCTLExpression.
class CDDDeadlockExpr;
class NotDeadlockExpr;
} // namespace checker

namespace model {

class ClockExpr;
class AndExpr;
class OrExpr;
class TCTLExpressionAdaptor;

class TCTLVisitor {
public:
  virtual ~TCTLVisitor() = default;
  virtual void visitCDDDeadlock(checker::CDDDeadlockExpr &) {}
  virtual void visitNotDeadlock(checker::NotDeadlockExpr &) {}
  virtual void visitClock(ClockExpr &) {}
  virtual void visitAnd(AndExpr &) {}
  virtual void visitOr(OrExpr &) {}
  virtual void visitAdaptor(TCTLExpressionAdaptor &) {}
};

} // namespace model

#endif
