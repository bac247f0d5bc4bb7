// The program's code vectors and the interpreter. The peephole optimiser is
// in program_optimiser.cpp, the arithmetic both share in program_arithmetic.h.

#include "model/program.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/exceptions.h"
#include "dbm/dbm.h"
#include "model/global_state.h"
#include "model/program_arithmetic.h"
#include "model/region.h"
#include "model/variables.h"

namespace model {

namespace {

/// The view of a run without a state.
class StatelessView final : public PublicState {
public:
  // Every state access in a run without a state throws Bug: such code was compiled as needing a
  // state.
  int32_t *getVariables() override { throw Bug("State access without a state"); }
  int32_t *getMetaVariables() override { throw Bug("State access without a state"); }
  bool constrain(const ClockConstraint *, int32_t) override {
    throw Bug("State access without a state");
  }
  void resetClock(int32_t, int32_t) override { throw Bug("State access without a state"); }
  ControlState *getLocation(int32_t) override { throw Bug("State access without a state"); }
  // The one non-throwing answer: a null global state makes clockTest count every clock constraint
  // as true.
  GlobalState *getGlobalState() override { return nullptr; }
};

// One instance serves every stateless run; it holds no data.
StatelessView theStatelessView;

// A function-local static, so the process-wide budget starts at kStepBudget on first use and every
// Program shares it.
int64_t &stepBudgetSetting() {
  static int64_t steps = Program::kStepBudget;
  return steps;
}

} // namespace

// Returns 1 when some valuation of the zone can satisfy xi − xj < c (strict) or ≤ c (not strict),
// and 0 otherwise.
int32_t clockTest(PublicState &view, int32_t i, int32_t j, int32_t c, bool strict) {
  const GlobalState *state = view.getGlobalState();
  if (state == nullptr)
    return 1;
  const region &zone = *state->zone;
  const uint32_t dim = zone.getDim();
  // The unsigned compare also catches negative indexes: i = -1 becomes 4294967295, which is at
  // least dim.
  if (static_cast<uint32_t>(i) >= dim || static_cast<uint32_t>(j) >= dim)
    throw Bug("Clock index out of range in a clock constraint");
  // Beyond the range of a zone the test would answer from the encoding of
  // no bound, not from the clocks: x >= 2^30 would never hold.
  if (!dbm_constant_in_range(c))
    dbm_refuse_constant(c);
  // The raw DBM bound of the constraint. Its second argument is 0 for a strict constraint and 1
  // for a non-strict one.
  const int32_t b = dbm_bound(c, strict ? 0 : 1);
  // The first test holds when the zone's bound on xi − xj already implies the constraint. The
  // second holds when the zone's bound on xj − xi is looser than the constraint's negation, which
  // leaves room for a satisfying valuation.
  return (zone.at(i, j) <= b || dbm_raw_negate(b) < zone.at(j, i)) ? 1 : 0;
}

// The view execute runs against when it is given no state.
PublicState &statelessView() { return theStatelessView; }

// The stack starts at kInitialStackWords words. growStack only doubles it, so it must not start
// empty. `variables` must be non-null.
Program::Program(base::Handle<VariableTable> variables)
    : variables(std::move(variables)), stack(kInitialStackWords) {
  assert(this->variables);
}

Program::~Program() = default;

// The budget counts backward jumps and calls per execute run. A budget of 0 makes the first of
// them refuse the check: --steps gives -1.
int64_t Program::stepBudget() { return stepBudgetSetting(); }

void Program::setStepBudget(int64_t steps) {
  assert(steps >= 0);
  stepBudgetSetting() = steps;
}

// Bodies are half-open [first, end) and must be added in ascending, non-overlapping order, because
// functionAt relies on that order for its binary search.
void Program::addFunction(int32_t first, int32_t end, std::string name) {
  assert(first < end && end <= size());
  assert(functions.empty() || functions.back().end <= first);
  functions.push_back(FunctionCode{first, end, std::move(name)});
}

// Example with bodies f = [0,10) and g = [20,30): index 25 finds g, and 25 < 30 gives "g". Index
// 15 finds f, but 15 >= 10 gives null. Index -1 has no body before it and gives null.
const std::string *Program::functionAt(int32_t index) const {
  // The last body that starts at or before `index`.
  auto after = std::upper_bound(
      functions.begin(), functions.end(), index,
      [](int32_t at, const FunctionCode &function) { return at < function.first; });
  if (after == functions.begin())
    return nullptr;
  const FunctionCode &function = *(after - 1);
  return index < function.end ? &function.name : nullptr;
}

// The number of operand words after the opcode; an instruction takes 1 + this many words. kCexpr
// carries its strictness flag, and kArray carries its size and stride. A word outside the enum
// throws Bug.
int Program::operandCount(int32_t opcode) {
  switch (static_cast<Opcode>(opcode)) {
  case Opcode::kPush:
  case Opcode::kLoadvarN:
  case Opcode::kLid:
  case Opcode::kAssignN:
  case Opcode::kCexpr:
  case Opcode::kJmp:
  case Opcode::kJmpz:
    return 1;
  case Opcode::kArray:
    return 2;
  case Opcode::kLoadvar:
  case Opcode::kPlus:
  case Opcode::kMult:
  case Opcode::kDiv:
  case Opcode::kMod:
  case Opcode::kBand:
  case Opcode::kBor:
  case Opcode::kBxor:
  case Opcode::kBlsh:
  case Opcode::kBrsh:
  case Opcode::kAnd:
  case Opcode::kLt:
  case Opcode::kLe:
  case Opcode::kEq:
  case Opcode::kMin:
  case Opcode::kMax:
  case Opcode::kAssign:
  case Opcode::kIncrement:
  case Opcode::kUminus:
  case Opcode::kNot:
  case Opcode::kCopy:
  case Opcode::kPop:
  case Opcode::kSwap:
  case Opcode::kHalt:
  case Opcode::kCall:
  case Opcode::kReturn:
  case Opcode::kNop:
    return 0;
  }
  throw Bug("Unsupported operation");
}

namespace {

// Room for `more` further words, growing geometrically, so that the pushes
// after it cannot fail half-way.
void makeRoom(std::vector<int32_t> &words, size_t more) {
  // Example: capacity 8, size 7, more 3. The free room 1 is less than 3, so it reserves max(16,
  // 10) = 16 words.
  if (words.capacity() - words.size() < more)
    words.reserve(std::max(2 * words.capacity(), words.size() + more));
}

} // namespace

// code and lines grow together, one line number per word, so lines[k] is valid for an opcode or an
// operand position alike. window records the start of each instruction appended since the last
// label, reserve or halt.
void Program::append(int32_t line, Opcode opcode, int32_t operand1, int32_t operand2) {
  const int operands = operandCount(static_cast<int32_t>(opcode));
  // The room first: running out of memory leaves the program as it was,
  // never with half an instruction that a later compilation would run into.
  makeRoom(window, 1);
  makeRoom(code, 3);
  makeRoom(lines, 3);
  // The start index is recorded before the push, so it is the position of the opcode word.
  window.push_back(size());
  code.push_back(static_cast<int32_t>(opcode));
  lines.push_back(line);
  if (operands >= 1) {
    code.push_back(operand1);
    lines.push_back(line);
  }
  if (operands >= 2) {
    code.push_back(operand2);
    lines.push_back(line);
  }
  // Nothing after a halt joins the instructions before it in the window.
  if (opcode == Opcode::kHalt)
    window.clear();
  // optimise runs after every instruction, on the window just extended.
  if (optimiserEnabled())
    optimise();
}

// Returns the index the next instruction will take. The window is cleared because a jump may land
// there.
int32_t Program::label() {
  window.clear();
  return size();
}

// Fills n kNop words that the caller patches later and returns the first index. Example: size 40
// and n 2 give slots 40 and 41.
int32_t Program::reserve(int32_t line, int32_t n) {
  assert(n >= 0);
  makeRoom(code, static_cast<size_t>(n));
  makeRoom(lines, static_cast<size_t>(n));
  window.clear();
  const int32_t first = size();
  code.insert(code.end(), static_cast<size_t>(n), static_cast<int32_t>(Opcode::kNop));
  lines.insert(lines.end(), static_cast<size_t>(n), line);
  return first;
}

// Overwrites one word without checking what it means; lines keeps the line of the original word.
void Program::patch(int32_t index, int32_t word) {
  assert(index >= 0 && index < size());
  code[static_cast<size_t>(index)] = word;
}

// Cuts code and lines back to `index` and forgets any window start and function body reaching past
// it. Example: bodies [0,10) and [10,20) with truncate(15) drop the second; a body ending exactly
// at 15 would stay.
void Program::truncate(int32_t index) {
  assert(index >= 0 && index <= size());
  code.resize(static_cast<size_t>(index));
  lines.resize(static_cast<size_t>(index));
  while (!window.empty() && window.back() >= index)
    window.pop_back();
  while (!functions.empty() && functions.back().end > index)
    functions.pop_back();
}

// Doubles until the need is met. Example: 64 words and needed 200 give 128, then 256.
void Program::growStack(size_t needed) {
  size_t words = stack.size();
  while (words < needed)
    words *= 2;
  stack.resize(words);
}

void Program::budgetSpent(int32_t at, int32_t lineOf) const {
  const long long steps = stepBudget();
  const int32_t line = lineOf >= 0 && lineOf < size() ? lines[static_cast<size_t>(lineOf)] : 0;
  if (const std::string *function = functionAt(at))
    throw CheckRefused(
        "Evaluation of function %s (line %d) exceeded %lld loop iterations and calls",
        function->c_str(), line, steps);
  throw CheckRefused("Evaluation (line %d) exceeded %lld loop iterations and calls", line, steps);
}

namespace {

// These throw Bug, for code that breaks the interpreter's own layout, unlike
// CannotEvaluateExpression, which a model expression can raise.
[[noreturn]] void returnWithoutFrame() { throw Bug("Return without a call frame"); }
[[noreturn]] void callOfNoCode(int32_t value) {
  throw Bug("Call of value %d, which is no code index", value);
}
[[noreturn]] void noSuchCell(int32_t cell) { throw Bug("Cell %d does not exist", cell); }

} // namespace

// An accumulator machine: acc is the top value and st[0..sp) holds the values below it. Each run
// starts a fresh step budget. At kHalt the result is stored at st[sp], and sp is returned as its
// index into the stack.
int32_t Program::execute(PublicState *state, int32_t entry) {
  PublicState &view = state ? *state : statelessView();
  const int32_t *const words = code.data();
  const int32_t codeSize = size();
  VariableTable &cells = *variables;
  const uint32_t cellCount = static_cast<uint32_t>(cells.size());
  // Cached copies of the stack's address and size. room refreshes both after growStack, since
  // resizing can move the words.
  int32_t *st = stack.data();
  size_t capacity = stack.size();

  // Only instructions that push check the room; they grow the stack and
  // take its new address.
  auto room = [&](size_t needed) {
    if (needed > capacity) {
      growStack(needed);
      st = stack.data();
      capacity = stack.size();
    }
  };
  // The unsigned compare also rejects negative cell indexes.
  auto cell = [&](int32_t k) -> Variable & {
    if (static_cast<uint32_t>(k) >= cellCount)
      noSuchCell(k);
    return *cells[k];
  };

  assert(entry >= 0 && entry < codeSize);
  int64_t steps = stepBudget();
  int32_t acc = 0;
  size_t sp = 0;
  // frame is the stack index holding the caller's saved frame. A call's return address lies just
  // below it, at frame − 1.
  int32_t frame = -1; // none at the outermost level
  int32_t ip = entry;
  for (;;) {
    assert(ip >= 0 && ip < codeSize);
    switch (static_cast<Opcode>(words[ip])) {
    // The old acc moves onto the stack and the operand becomes the new acc.
    case Opcode::kPush:
      room(sp + 1);
      st[sp++] = acc;
      acc = words[ip + 1];
      ip += 2;
      break;
    case Opcode::kLoadvar:
      acc = cell(acc).evaluate(view);
      ip += 1;
      break;
    // acc holds the first cell's index. Example: n 3 and base 5 leave v5 and v6 on the stack and
    // v7 in acc; the base index itself is not kept.
    case Opcode::kLoadvarN: {
      const int32_t n = words[ip + 1];
      const int32_t base = acc;
      assert(n >= 1);
      room(sp + static_cast<size_t>(n));
      for (int32_t k = 0; k < n; ++k)
        st[sp++] = cell(base + k).evaluate(view);
      acc = st[--sp];
      ip += 2;
      break;
    }
    // Pushes acc, then loads the cell named by the operand, not by acc.
    case Opcode::kLid:
      room(sp + 1);
      st[sp++] = acc;
      acc = cell(words[ip + 1]).evaluate(view);
      ip += 2;
      break;
    case Opcode::kPlus:
      acc = wrappingAdd(st[--sp], acc);
      ip += 1;
      break;
    case Opcode::kMult:
      acc = wrappingMultiply(st[--sp], acc);
      ip += 1;
      break;
    case Opcode::kDiv:
      // Zero is checked before the pop, so the error leaves the stack untouched.
      if (acc == 0)
        throw CannotEvaluateExpression("Division by zero at line %d", lines[ip]);
      acc = safeDivide(st[--sp], acc);
      ip += 1;
      break;
    case Opcode::kMod:
      if (acc == 0)
        throw CannotEvaluateExpression("Division by zero at line %d", lines[ip]);
      acc = safeRemainder(st[--sp], acc);
      ip += 1;
      break;
    case Opcode::kBand:
      acc = st[--sp] & acc;
      ip += 1;
      break;
    case Opcode::kBor:
      acc = st[--sp] | acc;
      ip += 1;
      break;
    case Opcode::kBxor:
      acc = st[--sp] ^ acc;
      ip += 1;
      break;
    case Opcode::kBlsh:
      // Negative counts are refused here; all other counts go to shiftLeft and shiftRight.
      if (acc < 0)
        throw CannotEvaluateExpression("Left shift count is negative at line %d", lines[ip]);
      acc = shiftLeft(st[--sp], acc);
      ip += 1;
      break;
    case Opcode::kBrsh:
      if (acc < 0)
        throw CannotEvaluateExpression("Right shift count is negative at line %d", lines[ip]);
      acc = shiftRight(st[--sp], acc);
      ip += 1;
      break;
    case Opcode::kAnd:
      // Both operands were already evaluated, so there is no short circuit here; the result is
      // always 0 or 1.
      acc = (st[--sp] != 0 && acc != 0) ? 1 : 0;
      ip += 1;
      break;
    case Opcode::kLt:
      acc = st[--sp] < acc ? 1 : 0;
      ip += 1;
      break;
    case Opcode::kLe:
      acc = st[--sp] <= acc ? 1 : 0;
      ip += 1;
      break;
    case Opcode::kEq:
      acc = st[--sp] == acc ? 1 : 0;
      ip += 1;
      break;
    case Opcode::kMin: {
      const int32_t x = st[--sp];
      acc = x < acc ? x : acc;
      ip += 1;
      break;
    }
    case Opcode::kMax: {
      const int32_t x = st[--sp];
      acc = x > acc ? x : acc;
      ip += 1;
      break;
    }
    case Opcode::kAssign: {
      // The stack top holds the cell index and acc the value. Afterwards acc holds the cell index,
      // not the value.
      const int32_t i = st[--sp];
      Variable &target = cell(i);
      if (!target.setValue(view, acc))
        throw CannotEvaluateExpression("Assignment to variable %s at line %d is out of range",
                                       target.getName().c_str(), lines[ip]);
      acc = i;
      ip += 1;
      break;
    }
    // The stack top is the destination base d and acc the source base s. The n cells are copied in
    // ascending order, and acc ends as d.
    case Opcode::kAssignN: {
      const int32_t n = words[ip + 1];
      const int32_t d = st[--sp];
      const int32_t s = acc;
      acc = d;
      for (int32_t k = 0; k < n; ++k) {
        const int32_t value = cell(s + k).evaluate(view);
        if (!cell(d + k).setValue(view, value))
          throw CannotEvaluateExpression("Assignment to variable %s at line %d is out of range",
                                         cell(d).getName().c_str(), lines[ip]);
      }
      ip += 2;
      break;
    }
    case Opcode::kIncrement: {
      // Adds acc to the cell named on the stack; a false return from increment means the result
      // left the variable's range.
      const int32_t i = st[--sp];
      Variable &target = cell(i);
      if (!target.increment(view, acc))
        throw CannotEvaluateExpression("Increment on variable %s at line %d is out of range",
                                       target.getName().c_str(), lines[ip]);
      acc = i;
      ip += 1;
      break;
    }
    case Opcode::kUminus:
      acc = wrappingNegate(acc);
      ip += 1;
      break;
    case Opcode::kNot:
      acc = acc == 0 ? 1 : 0;
      ip += 1;
      break;
    case Opcode::kCopy:
      room(sp + 1);
      st[sp++] = acc;
      ip += 1;
      break;
    case Opcode::kPop:
      acc = st[--sp];
      ip += 1;
      break;
    // Exchanges acc with the stack top; sp does not change.
    case Opcode::kSwap: {
      const int32_t x = st[sp - 1];
      st[sp - 1] = acc;
      acc = x;
      ip += 1;
      break;
    }
    // The stack holds i with j above it, acc holds the constant c, and a non-zero operand means a
    // strict constraint.
    case Opcode::kCexpr: {
      const int32_t j = st[--sp];
      const int32_t i = st[--sp];
      acc = clockTest(view, i, j, acc, words[ip + 1] != 0);
      ip += 2;
      break;
    }
    // acc is the index and the stack top the base cell. Example: base 10, index 2 and stride 3
    // give 16; with size 2, index 2 throws.
    case Opcode::kArray: {
      const int32_t arraySize = words[ip + 1];
      const int32_t stride = words[ip + 2];
      if (acc < 0 || acc >= arraySize)
        throw CannotEvaluateExpression("Array index (%d) out of range at line %d", acc, lines[ip]);
      acc = wrappingAdd(st[--sp], wrappingMultiply(acc, stride));
      ip += 3;
      break;
    }
    // Only a jump to itself or backward spends a step, since a forward jump cannot loop.
    case Opcode::kJmp: {
      const int32_t target = words[ip + 1];
      // A jump to itself is a loop too. A loop is named by its first line.
      if (target <= ip && --steps < 0)
        budgetSpent(ip, target);
      ip = target;
      break;
    }
    // Pops the condition: acc takes back the value below it, and the jump happens only when the
    // condition is 0.
    case Opcode::kJmpz: {
      const int32_t condition = acc;
      acc = st[--sp];
      if (condition != 0) {
        ip += 2;
        break;
      }
      const int32_t target = words[ip + 1];
      if (target <= ip && --steps < 0)
        budgetSpent(ip, target);
      ip = target;
      break;
    }
    // room makes st[sp] exist before acc is stored there.
    case Opcode::kHalt:
      room(sp + 1);
      st[sp] = acc;
      return static_cast<int32_t>(sp);
    // Each call spends one step, whether or not a loop encloses it.
    case Opcode::kCall: {
      if (--steps < 0)
        budgetSpent(ip, ip);
      // The callee's first push stores the caller's frame at stack[frame],
      // which `return` reads: keep that word inside the stack.
      room(sp + 2);
      // Pushes the return address. acc holds a cell index whose value is the callee's code index.
      st[sp++] = ip + 1;
      const int32_t target = cell(acc).evaluate(view);
      if (target < 0 || target >= codeSize)
        callOfNoCode(target);
      // The old frame rides in acc until the callee's first push stores it at st[frame]. Example:
      // sp 3 at the call gives st[3] = return address and frame 4, and the push fills st[4].
      acc = frame;
      frame = static_cast<int32_t>(sp);
      ip = target;
      break;
    }
    // Drops the frame, so the stack is back as it was before the call, and restores the return
    // address and the caller's frame. acc keeps the callee's result. frame is -1 outside any call,
    // and each call sets it to at least 1.
    case Opcode::kReturn:
      if (frame < 1)
        returnWithoutFrame();
      sp = static_cast<size_t>(frame - 1);
      ip = st[frame - 1];
      frame = st[frame];
      break;
    // Also the word reserve fills slots with until they are patched.
    case Opcode::kNop:
      ip += 1;
      break;
    // A word that is no Opcode value.
    default:
      throw Bug("Unsupported operation");
    }
  }
}

} // namespace model
