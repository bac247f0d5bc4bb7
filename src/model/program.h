// The byte code of a compiled system: one program per system for a stack
// machine with an accumulator, holding every guard, invariant, update,
// synchronisation value, user function and the bodies of property atoms.
//
// An instruction is an opcode word followed by its operand words (see
// `Opcode` for the machine's instructions and their effects). The compiler
// appends one instruction at a time; after every append a peephole optimiser
// rewrites the end of the code, looking only at the instructions appended
// since the last `label`, `reserve` or `halt` (the window). Every jump target
// and every entry point must therefore be taken from `label` or `reserve`:
// code before them is never rewritten.
//
// Running code (`execute`) reads and writes cells of the system's
// `VariableTable` through their `Variable`s on a `PublicState`. Evaluation
// errors raise CannotEvaluateExpression at the failing instruction; writes
// made before it stay in the state, and the caller discards that state.
// Internal faults (an unknown opcode, `return` without a call, a call of a
// value that is no code index, a cell number outside the table) raise Bug.
//
// A model function may loop without end, so one run is bounded: it may take
// at most `stepBudget()` steps, a step being a backward jump (one turn of a
// loop) or a call. Only these can make a run long: without them the code
// runs forward to `halt`. Calls count because functions that each call the
// one declared before twice make a chain of n declarations run 2^n calls
// without any loop (a function cannot call itself, so calls never nest
// deeper than the functions declared). A run that spends its budget raises
// CheckRefused naming the function it was in (recorded with `addFunction`)
// and the line: the command ends with an error instead of a verdict.
// Straight code, the common case, costs nothing more.
//
// Single-threaded, not re-entrant: the stack belongs to the program, and a
// run leaves nothing behind that the next run reads apart from the result
// words.
#ifndef ZARVIK_MODEL_PROGRAM_H
#define ZARVIK_MODEL_PROGRAM_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/handle.h"
#include "base/object.h"

namespace model {

class PublicState;
class VariableTable;

/// The machine's instructions; the enumerator's value is the opcode word.
/// "push" means stack[sp] = acc, sp + 1; "pop" means sp - 1, acc = stack[sp];
/// "x = pop" means sp - 1, x = stack[sp] with acc unchanged. Arithmetic wraps
/// in 32-bit two's complement; comparisons and logic give 0 or 1.
enum class Opcode : int32_t {
  kPush = 0,       ///< v: push; acc = v
  kLoadvar = 1,    ///< acc = cell acc evaluated
  kLoadvarN = 2,   ///< n: cells acc .. acc+n-1 replace acc, the last in acc
  kLid = 3,        ///< k: push; acc = cell k evaluated
  kPlus = 4,       ///< x = pop; acc = x + acc
  kMult = 5,       ///< x = pop; acc = x * acc
  kDiv = 6,        ///< acc = 0: error; x = pop; acc = x / acc (toward zero)
  kMod = 7,        ///< acc = 0: error; x = pop; acc = x % acc (sign of x)
  kBand = 8,       ///< x = pop; acc = x & acc
  kBor = 9,        ///< x = pop; acc = x | acc
  kBxor = 10,      ///< x = pop; acc = x ^ acc
  kBlsh = 11,      ///< acc < 0: error; x = pop; acc = x << (acc mod 32)
  kBrsh = 12,      ///< acc < 0: error; x = pop; acc = x >> (acc mod 32), arithmetic
  kAnd = 13,       ///< x = pop; acc = x != 0 && acc != 0
  kLt = 14,        ///< x = pop; acc = x < acc
  kLe = 15,        ///< x = pop; acc = x <= acc
  kEq = 16,        ///< x = pop; acc = x == acc
  kMin = 17,       ///< x = pop; acc = min(x, acc)
  kMax = 18,       ///< x = pop; acc = max(x, acc)
  kAssign = 19,    ///< i = pop; cell i := acc; acc = i
  kAssignN = 20,   ///< n: d = pop; cells d.. := cells acc..; acc = d
  kIncrement = 21, ///< i = pop; cell i += acc; acc = i
  kUminus = 22,    ///< acc = -acc
  kNot = 23,       ///< acc = acc == 0
  kCopy = 24,      ///< push (the top is duplicated)
  kPop = 25,       ///< pop
  kSwap = 26,      ///< exchange acc and stack[sp-1]
  kCexpr = 27,     ///< s: clock constraint test of stack[sp-2] - stack[sp-1] vs acc
  kArray = 28,     ///< size, stride: index check; x = pop; acc = x + acc * stride
  kJmp = 29,       ///< t: continue at t
  kJmpz = 30,      ///< t: continue at t when acc = 0; pop either way
  kHalt = 31,      ///< stack[sp] = acc; the run returns sp
  kCall = 32,      ///< call the code index held by cell acc
  kReturn = 33,    ///< back to the caller; acc is the value
  kNop = 34,       ///< nothing
};

/// Number of opcodes; valid opcode words are 0 .. kOpcodeCount - 1.
constexpr int32_t kOpcodeCount = 35;

/// A view with no state behind it: `getGlobalState` answers null and every
/// other operation raises Bug. Runs without a state (compile-time
/// evaluation) go through it, so that code that reads the state fails loudly
/// instead of dereferencing null. Stateless; shared process-wide.
PublicState &statelessView();

class Program : public base::Object {
public:
  /// Empty code, lines and window; allocates the stack. Keeps a reference to
  /// `variables` (expects it non-null).
  explicit Program(base::Handle<VariableTable> variables);
  ~Program() override;

  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;

  /// Operand words that follow `opcode`: 1 for push, loadvarN, lid, assignN,
  /// cexpr, jmp and jmpz, 2 for array, 0 for the rest. Raises Bug
  /// "Unsupported operation" for a word outside 0 .. 34.
  static int operandCount(int32_t opcode);

  /// Whether `append` runs the optimiser. Decided once at start-up: off when
  /// the environment variable DISABLE_OPTIMISER is present (any value, empty
  /// included). `setOptimiserEnabled` changes it for the rest of the process
  /// (tests compare code with and without the optimiser).
  static bool optimiserEnabled();
  static void setOptimiserEnabled(bool enabled);

  /// Steps (backward jumps and calls) one run of `execute` may take: far
  /// beyond any model that can be checked at all (spending it takes from a
  /// fraction of a second to a few seconds, and a check evaluates code many
  /// times per state), so only code that runs endlessly, or all but, reaches
  /// it.
  static constexpr int64_t kStepBudget = 100000000;

  /// The steps each run may take: `kStepBudget` unless `setStepBudget`
  /// changed it. `setStepBudget` (expects steps >= 0, process-wide) lets
  /// tests and fuzz targets reach the limit quickly; the server never calls
  /// it.
  static int64_t stepBudget();
  static void setStepBudget(int64_t steps);

  /// Records that code [first, end) is the body of the function `name`
  /// (expects first < end <= size(), and first at or after the end of the
  /// last function recorded), for the message of a run that spends its
  /// budget there.
  void addFunction(int32_t first, int32_t end, std::string name);

  /// The name of the function whose body holds code index `index`, or null
  /// when it lies outside every recorded body.
  const std::string *functionAt(int32_t index) const;

  /// Appends one instruction: the opcode word, then `operandCount` operand
  /// words taken from `operand1`, `operand2` (extra ones are ignored), every
  /// word with `line`. The instruction joins the window; after `halt` the
  /// window is emptied. Then, while the optimiser is on, rewrites the end of
  /// the window. Raises Bug "Unsupported operation" for an opcode outside
  /// 0 .. 34 (nothing is appended then). Out of memory, std::bad_alloc
  /// leaves whole instructions only: the program as it was, or, when a
  /// rewrite failed, its code up to the instructions the rewrite replaces.
  void append(int32_t line, Opcode opcode, int32_t operand1 = 0, int32_t operand2 = 0);

  /// Empties the window and returns the code index the next instruction will
  /// have: a jump target or an entry point that no later rewrite touches.
  int32_t label();

  /// Empties the window and appends n (>= 0) `nop` instructions with `line`,
  /// returning the index of the first. The caller overwrites them later with
  /// `patch`; they never join the window, so nothing is rewritten around the
  /// words that the patch puts there. Out of memory, std::bad_alloc leaves
  /// the program as it was.
  int32_t reserve(int32_t line, int32_t n);

  /// Overwrites code word `index` (expects index < size()); its line stays.
  void patch(int32_t index, int32_t word);

  /// Erases every code and line word from `index` on (expects index <=
  /// size()), every window entry at or after it and every function body
  /// that reaches it.
  void truncate(int32_t index);

  /// Runs from code index `entry` until `halt` and returns the stack index r
  /// holding the result: stack words 1 .. r hold the values the code left,
  /// the last one the result (read them with `result`); r is 0 when nothing
  /// was pushed. `state` null runs over `statelessView()`: `cexpr` then gives
  /// 1 and any other state access raises Bug. Raises CannotEvaluateExpression
  /// for an evaluation error, CheckRefused when the run takes more than
  /// `stepBudget()` steps, Bug for an internal fault (see the file comment).
  /// The stack grows when a run needs more room; a run that fits
  /// the current stack allocates nothing.
  int32_t execute(PublicState *state, int32_t entry);

  /// Stack word k after a run (expects 1 <= k <= the index `execute` gave).
  int32_t result(int32_t k) const {
    assert(k >= 0 && static_cast<size_t>(k) < stack.size());
    return stack[k];
  }

  /// Number of code words; also the index of the next instruction.
  int32_t size() const { return static_cast<int32_t>(code.size()); }
  /// Code word `index` (expects index < size()).
  int32_t word(int32_t index) const {
    assert(index >= 0 && index < size());
    return code[index];
  }
  /// Source line of code word `index` (expects index < size()).
  int32_t line(int32_t index) const {
    assert(index >= 0 && index < size());
    return lines[index];
  }
  const std::vector<int32_t> &codeWords() const { return code; }
  const std::vector<int32_t> &lineWords() const { return lines; }
  /// The code indices of the instructions in the optimiser's window.
  const std::vector<int32_t> &windowEntries() const { return window; }
  VariableTable &getVariables() const { return *variables; }

  /// Words of stack a new program starts with.
  static constexpr size_t kInitialStackWords = 1024;

private:
  /// Rewrites the end of the window by the peephole rules, in order, until
  /// no rule applies.
  void optimise();
  /// The stack doubled until at least `needed` words fit.
  void growStack(size_t needed);
  /// Raises CheckRefused for a run whose budget ran out at the step taken by
  /// the instruction at `at`, naming the function holding `at` and the line
  /// of code index `lineOf` (the loop's first instruction, or the call).
  [[noreturn]] void budgetSpent(int32_t at, int32_t lineOf) const;

  /// A function body: code [first, end) and the function's name.
  struct FunctionCode {
    int32_t first;
    int32_t end;
    std::string name;
  };

  base::Handle<VariableTable> variables;
  std::vector<int32_t> code;
  std::vector<int32_t> lines;
  std::vector<int32_t> stack;
  std::vector<int32_t> window;
  /// In increasing order of code index; bodies never overlap.
  std::vector<FunctionCode> functions;
};

} // namespace model

#endif
