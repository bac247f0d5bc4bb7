// The peephole optimiser: after each append it rewrites the last one, two or
// three instructions of the window. The rules are tried in a fixed order and
// the first that applies is carried out; some then try again on the changed
// code. Replacement instructions go through `append`, so each of them is
// optimised in turn. Nothing outside the window is looked at, so code before
// a label (every jump target and entry point) stays as it is.

#include <cstdlib>
#include <utility>

#include "model/program.h"
#include "model/program_arithmetic.h"
#include "model/variables.h"

namespace model {

namespace {

bool readOptimiserSetting() { return std::getenv("DISABLE_OPTIMISER") == nullptr; }

bool &optimiserSetting() {
  static bool enabled = readOptimiserSetting();
  return enabled;
}

// Read at start-up, not at the first append.
const bool optimiserSettingRead = optimiserSetting();

/// The value of `a op b` as the interpreter computes it, for the operations
/// that rule 1.1 folds; false for the others (division, remainder and the
/// shifts are never folded: their errors belong to run time).
bool fold(Opcode op, int32_t a, int32_t b, int32_t &out) {
  switch (op) {
  case Opcode::kPlus:
    out = wrappingAdd(a, b);
    return true;
  case Opcode::kMult:
    out = wrappingMultiply(a, b);
    return true;
  case Opcode::kBand:
    out = a & b;
    return true;
  case Opcode::kBor:
    out = a | b;
    return true;
  case Opcode::kBxor:
    out = a ^ b;
    return true;
  case Opcode::kAnd:
    out = (a != 0 && b != 0) ? 1 : 0;
    return true;
  case Opcode::kLt:
    out = a < b ? 1 : 0;
    return true;
  case Opcode::kLe:
    out = a <= b ? 1 : 0;
    return true;
  case Opcode::kEq:
    out = a == b ? 1 : 0;
    return true;
  case Opcode::kMin:
    out = a < b ? a : b;
    return true;
  case Opcode::kMax:
    out = a > b ? a : b;
    return true;
  default:
    return false;
  }
}

bool isComparisonOrLogic(Opcode op) {
  return op == Opcode::kAnd || op == Opcode::kLt || op == Opcode::kLe || op == Opcode::kEq ||
         op == Opcode::kNot;
}

bool isLoad(Opcode op) { return op == Opcode::kPush || op == Opcode::kLid; }

} // namespace

bool Program::optimiserEnabled() { return optimiserSetting(); }

void Program::setOptimiserEnabled(bool enabled) { optimiserSetting() = enabled; }

void Program::optimise() {
  auto opAt = [&](int32_t index) { return static_cast<Opcode>(code[static_cast<size_t>(index)]); };
  auto operandAt = [&](int32_t index) -> int32_t & { return code[static_cast<size_t>(index) + 1]; };
  auto lineAt = [&](int32_t index) { return lines[static_cast<size_t>(index)]; };

  for (;;) {
    const size_t n = window.size();
    if (n >= 3) {
      const int32_t a = window[n - 3], b = window[n - 2], c = window[n - 1];
      // 1.1: push a, push b, op  ->  push (a op b)
      int32_t folded;
      if (opAt(a) == Opcode::kPush && opAt(b) == Opcode::kPush &&
          fold(opAt(c), operandAt(a), operandAt(b), folded)) {
        operandAt(a) = folded;
        truncate(b);
        continue;
      }
      // 1.2: two loads, swap  ->  the loads exchanged
      if (isLoad(opAt(a)) && isLoad(opAt(b)) && opAt(c) == Opcode::kSwap) {
        truncate(c);
        std::swap(code[static_cast<size_t>(a)], code[static_cast<size_t>(b)]);
        std::swap(operandAt(a), operandAt(b));
        continue;
      }
      // 1.3: a test, not, not  ->  the test
      if (isComparisonOrLogic(opAt(a)) && opAt(b) == Opcode::kNot && opAt(c) == Opcode::kNot) {
        truncate(b);
        return;
      }
    }
    if (n >= 2) {
      const int32_t x = window[n - 2], y = window[n - 1];
      if (opAt(x) == Opcode::kPush) {
        const int32_t w = operandAt(x);
        switch (opAt(y)) {
        case Opcode::kLoadvar: // 2.1
          code[static_cast<size_t>(x)] = static_cast<int32_t>(Opcode::kLid);
          truncate(y);
          continue;
        case Opcode::kUminus: // 2.2
          operandAt(x) = wrappingNegate(w);
          truncate(y);
          continue;
        case Opcode::kNot: // 2.3
          operandAt(x) = w == 0 ? 1 : 0;
          truncate(y);
          continue;
        case Opcode::kPlus: // 2.4
          if (w == 0) {
            truncate(x);
            return;
          }
          break;
        case Opcode::kMult: // 2.5
          if (w == 1) {
            truncate(x);
            return;
          }
          break;
        case Opcode::kArray: { // 2.6
          const int32_t arraySize = operandAt(y);
          const int32_t stride = code[static_cast<size_t>(y) + 2];
          if (w >= 0 && w < arraySize) {
            const int32_t line = lineAt(x);
            truncate(x);
            append(line, Opcode::kPush, wrappingMultiply(w, stride));
            append(line, Opcode::kPlus);
          }
          return;
        }
        case Opcode::kCopy: { // 2.7
          const int32_t line = lineAt(x);
          truncate(y);
          append(line, Opcode::kPush, w);
          return;
        }
        default:
          break;
        }
      } else if (opAt(x) == Opcode::kLoadvar && opAt(y) == Opcode::kAssign) { // 3
        const int32_t line = lineAt(x);
        truncate(x);
        append(line, Opcode::kAssignN, 1);
        return;
      }
    }
    if (n >= 1) {
      const int32_t y = window[n - 1];
      // 4.1: lid of a constant cell  ->  push its value
      if (opAt(y) == Opcode::kLid) {
        const int32_t k = operandAt(y);
        if (k >= 0 && k < variables->size() && (*variables)[k]->isConstant()) {
          const int32_t value = (*variables)[k]->evaluate(statelessView());
          const int32_t line = lineAt(y);
          truncate(y);
          append(line, Opcode::kPush, value);
          return;
        }
      }
      // 4.2: loadvarN 1  ->  loadvar
      if (opAt(y) == Opcode::kLoadvarN && operandAt(y) == 1) {
        code.erase(code.begin() + y + 1);
        lines.erase(lines.begin() + y + 1);
        code[static_cast<size_t>(y)] = static_cast<int32_t>(Opcode::kLoadvar);
        continue;
      }
    }
    return;
  }
}

} // namespace model
