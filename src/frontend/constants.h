#ifndef ZARVIK_FRONTEND_CONSTANTS_H
#define ZARVIK_FRONTEND_CONSTANTS_H

#include <cstdint>

namespace ZOLT {
namespace Constants {

/// Kind codes of expression nodes. Other parts of the system test kinds by
/// these numbers (the builder callbacks pass them as operator codes), so the
/// values are fixed; no other codes are made.
enum kind_t : int32_t {
  // Binary operators: left, right.
  PLUS = 0,
  MINUS = 1,
  MULT = 2,
  DIV = 3,
  MOD = 4,
  BIT_AND = 5,
  BIT_OR = 6,
  BIT_XOR = 7,
  BIT_LSHIFT = 8,
  BIT_RSHIFT = 9,
  AND = 10,
  OR = 11,
  MIN = 12,
  MAX = 13,
  // Postfix quote (rate of a cost): operand.
  RATE = 14,
  // Comparisons: left, right.
  LT = 20,
  LE = 21,
  EQ = 22,
  NEQ = 23,
  GE = 24,
  GT = 25,
  // Logical not: operand.
  NOT = 30,
  // Quantifiers: bound variable (an identifier expression), body.
  FORALL = 31,
  EXISTS = 32,
  // Assignments: target, value.
  ASSIGN = 40,
  ASSPLUS = 41,
  ASSMINUS = 42,
  ASSDIV = 43,
  ASSMOD = 44,
  ASSMULT = 45,
  ASSAND = 46,
  ASSOR = 47,
  ASSXOR = 48,
  ASSLSHIFT = 49,
  ASSRSHIFT = 50,
  // Queries: state formula ("E<>", "E[]", "A<>", "A[]").
  EF = 60,
  EG = 61,
  AF = 62,
  AG = 63,
  // Leads-to: premise, conclusion.
  LEADSTO = 64,
  // No sub-expressions; the symbol is set.
  IDENTIFIER = 512,
  // No sub-expressions; the value is the integer.
  CONSTANT = 513,
  // Array element: array, index.
  ARRAY = 514,
  // Increments and decrements: operand.
  POSTINCREMENT = 515,
  PREINCREMENT = 516,
  POSTDECREMENT = 517,
  PREDECREMENT = 518,
  // Unary minus: operand.
  UNARY_MINUS = 519,
  // Initialiser list: the elements; the value is their number.
  LIST = 520,
  // Record field: record (or process); the value is the field index.
  DOT = 521,
  // Inline if: condition, then, else.
  INLINEIF = 522,
  // Comma: first, second.
  COMMA = 523,
  // Synchronisation: channel; the value is the direction (SYNC_SEND/RECV).
  SYNC = 525,
  // Deadlock proposition: no sub-expressions.
  DEADLOCK = 526,
  // Function call: callee, then the arguments; the value is 1 + arguments.
  FUNCALL = 527
};

/// Direction of a synchronisation (the value of a SYNC expression).
enum synchronisation_t : int32_t {
  SYNC_RECV = 0, // "?"
  SYNC_SEND = 1  // "!"
};

} // namespace Constants

namespace prefix {

/// Prefix flags of a type. Channel types carry URGENT and BROADCAST,
/// variable types CONSTANT and META, parameter types REFERENCE, location
/// types URGENT, COMMITTED, WINNING and LOSING.
enum prefix_t : int32_t {
  URGENT = 1,
  COMMITTED = 2,
  CONSTANT = 4,
  BROADCAST = 8,
  REFERENCE = 16,
  META = 32,
  WINNING = 64,
  LOSING = 128
};

} // namespace prefix
} // namespace ZOLT

#endif
