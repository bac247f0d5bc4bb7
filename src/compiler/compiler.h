#ifndef ZARVIK_COMPILER_COMPILER_H
#define ZARVIK_COMPILER_COMPILER_H

// The compiler from a parsed, type-checked system to the run-time network.
//
// One `Compiler` compiles one `ZOLT::TimedAutomataSystem`: it makes one
// `VariableTable` of cells, one `Program` of byte code over those cells, the
// entries of the process-wide clock, variable and channel tables, and the
// `System` with its processes, locations and edges; afterwards it stays with
// the loaded system and compiles that system's queries against the finished
// layout. Names are resolved through a tree of `Symbol`s (symbol.h) that
// mirrors the declarations and gives every declared name a position and a
// size in the `VariableTable`.
//
// The work is split over several files:
//   compiler.cpp              construction, `compile`, scopes, constants
//   compiler_declarations.cpp declarations, initial values, compile-time runs
//   compiler_layout.cpp       storage of function bodies, layouts
//   compiler_expressions.cpp  expressions to byte code
//   compiler_calls.cpp        assignments, inline if and calls
//   compiler_rewrite.cpp      `decomposeConstraint`, `substituteSymbol`
//   compiler_statements.cpp   statements and functions
// and, in the section marked below, the network, the clock constraints and
// the properties, in their own files.
//
// Every model reaching the compiler has been accepted by the type checker:
// types are set on every expression, ranges and sizes are constant, names
// resolve. Internal inconsistencies raise `Bug`; limits of the run-time
// model raise `RuntimeError`; evaluation errors of compile-time runs
// (`CannotEvaluateExpression`) and runs past the step budget of the
// `Program` (`CheckRefused`) end the compilation; all reach the caller.
//
// Single-threaded. The process-wide tables must be empty when `compile`
// starts; the compiler adds to them and never clears them.

#include "base/handle.h"
#include "base/object.h"
#include "compiler/symbol.h"
#include "frontend/expression.h"
#include "frontend/statement.h"
#include "frontend/symbols.h"
#include "frontend/system.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace model {
class System;
class VariableTable;
class Program;
class Expression;
class ProgramExpression;
class Constant;
class TCTLExpression;
class Edge;
enum class Opcode : int32_t;
} // namespace model

namespace compiler {

class ExpressionAnalyser;
struct BuiltProperty;

/// The three parts of a clock constraint x_i - x_j < bound (or <=): the
/// positive clock term, the negative clock term and the integer bound, each
/// possibly empty.
struct ConstraintParts {
  ZOLT::expression_t positive;
  ZOLT::expression_t negative;
  ZOLT::expression_t bound;
};

/// Adds `e` to `parts` with the given sign (true: as written, false:
/// negated). An integer-typed expression goes into the bound (added with
/// sign false, subtracted with sign true, new nodes typed INT); `+` and `-`
/// decompose their operands; any other expression is a clock term and
/// becomes the positive clock (sign true) or the negative clock (sign
/// false), replacing what was there. A comparison lhs < rhs decomposes as
/// lhs with sign true and rhs with sign false, giving positive - negative <
/// bound. Walks chains of `+` and `-` without recursion on their length.
void decomposeConstraint(ConstraintParts &parts, const ZOLT::expression_t &e, bool sign);

/// A copy of `e` in which every identifier of `symbol` is a constant of
/// `value` (type INT, at the identifier's position). Sub-expressions without
/// the symbol are shared; the nodes above a replacement are clones. Walks
/// the tree without recursion on its depth.
ZOLT::expression_t substituteSymbol(const ZOLT::expression_t &e, const ZOLT::symbol_t &symbol,
                                    int32_t value);

class Compiler : public base::Object, public ZOLT::StatementVisitor {
public:
  /// Nesting of expressions and statements beyond which compiling stops
  /// with a `RuntimeError` that names the limit. Chains of binary operators
  /// and of statements in a block do not nest: they compile in a loop at any
  /// length.
  static constexpr int32_t kMaxNesting = 2000;

  /// Nothing is compiled yet; every handle is empty. `parsedSystem` is
  /// borrowed and must outlive the compiler.
  explicit Compiler(ZOLT::TimedAutomataSystem *parsedSystem);
  /// Releases the analyser, the program, the table and the system, in that
  /// order; objects still referenced elsewhere live on.
  ~Compiler() override;
  Compiler(const Compiler &) = delete;
  Compiler &operator=(const Compiler &) = delete;

  // ---- Declarations and layout (compiler.cpp, compiler_declarations.cpp,
  //      compiler_layout.cpp) ------------------------------------------------

  /// Compiles the whole system; called once. Steps: `compileDeclarations`,
  /// then the network (`compileNetwork`). Returns the `System`.
  base::Handle<model::System> compile();

  /// The declaration steps of `compile`: a new `VariableTable`, a new
  /// `Program` over it, a new `ExpressionAnalyser`, the root `Symbol` as
  /// scope, the global frame added to the root, and every child of the root
  /// declared (after `prepareInitialiser`) in order. Clocks, channels,
  /// variables, constants and global functions get their cells; processes
  /// get none yet; a process array gets its index range.
  void compileDeclarations();

  ZOLT::TimedAutomataSystem *getSystem() const { return parsedSystem; }
  /// Empty until `compile` makes them.
  const base::Handle<model::System> &getNetwork() const { return network; }
  const base::Handle<model::VariableTable> &getVariables() const { return variables; }
  const base::Handle<model::Program> &getProgram() const { return program; }
  const base::Handle<ExpressionAnalyser> &getAnalyser() const { return analyser; }
  /// The root of the symbol tree (null before `compileDeclarations`).
  Symbol *getRoot() const { return root.get(); }
  Symbol *getScope() const { return scope; }
  int32_t getLine() const { return line; }

  /// Every instruction appended from now on carries `line`.
  void setLine(int32_t line);
  /// Names are resolved from `scope` on, by the compiler and its analyser.
  void setScope(Symbol *scope);

  /// Makes the cells and table entries of one declared name of the global
  /// declarations or of a process: name = prefix + the symbol's name; the
  /// symbol's offset becomes the current table size; then by its type
  /// (clock, channel, int, scalar, bool, record, array, location, function;
  /// a parameter bound by reference gets one constant cell holding the
  /// argument's cell number); finally its size. Initial values come from
  /// `nextInitialValue` (so `prepareInitialiser` runs first). Cell names are
  /// never cut.
  void declare(const std::string &prefix, Symbol *symbol);

  /// `StaticVariable` cells for a function-local name, a function parameter
  /// or a record result: a reference one cell of [0, 2147483647]; arrays
  /// and records element by element; int and scalar with their range; bool
  /// [0, 1]; any other type `Bug` "Cannot add variable".
  void addVariable(const std::string &prefix, Symbol *symbol);

  /// Sizes, ranges and relative offsets of a subtree without cells of its
  /// own (what a reference points to, a function's result).
  void computeLayout(Symbol *symbol);

  /// Runs the symbol's initialiser (when it has one) into the pending
  /// initial values, turning values passed to a reference into constant
  /// cells; the cursor goes to the first value.
  void prepareInitialiser(Symbol *symbol);
  /// Runs `e` at compile time, as an address when `reference` is set and
  /// as values otherwise, and inserts its result words at the front of
  /// `list` (one per cell of a composite value). Returns whether an address
  /// was asked for and given. The code is removed again.
  bool evaluateInitialiser(const ZOLT::expression_t &e, std::vector<int32_t> &list, bool reference);
  /// The next pending initial value, or once they are used up the default
  /// of `type` (for int and scalar: the lower bound when 0 is outside the
  /// range, else 0; 0 for every other type).
  int32_t nextInitialValue(const ZOLT::type_t &type);
  /// The compile-time value of a constant expression. The `Program` keeps
  /// no trace of the run.
  int32_t evaluateConstant(const ZOLT::expression_t &e);

  /// One shared `Constant` per distinct value, from a process-wide table
  /// that is never cleared.
  static base::Handle<model::Constant> getConstant(int32_t value);

  // ---- Expressions (compiler_expressions.cpp, compiler_calls.cpp) ---------

  /// Appends the code of `e` to the program. Returns the `Symbol` of what
  /// the code addresses when the result is an address (an absolute cell
  /// number in the accumulator), null when it is a value. A name without a
  /// `Symbol` raises `RuntimeError` naming it; nesting beyond `kMaxNesting`
  /// raises `RuntimeError` naming the limit.
  Symbol *compileExpression(const ZOLT::expression_t &e);
  /// `compileExpression`, then an address is loaded as its values.
  void compileValue(const ZOLT::expression_t &e);
  /// `compileExpression`; `Bug` "Expression does not evaluate to a
  /// reference" when the result is a value.
  Symbol *compileReference(const ZOLT::expression_t &e);
  /// The code of `e` followed by `halt`, as an expression (an address
  /// result is not loaded: updates are run for their effect).
  base::Handle<model::ProgramExpression> makeProgramExpression(const ZOLT::expression_t &e);
  /// A run-time expression for `e`: a shared `Constant`, a cell's
  /// `Variable` (through a reference too), a constant for a synchronisation
  /// on a plain channel name (through a reference too), else byte code.
  base::Handle<model::Expression> makeExpression(const ZOLT::expression_t &e);
  /// Appends the test of x_i - x_j < bound (strict) or <= bound; an empty i
  /// or j is the reference clock, an empty bound 0.
  void emitClockConstraint(const ZOLT::expression_t &i, const ZOLT::expression_t &j, bool negate,
                           const ZOLT::expression_t &bound, bool strict);

  // ---- Statements and functions (compiler_statements.cpp) -----------------

  /// Compiles the body of the function whose `Symbol` is `function` (its
  /// offset just set, its "return value" laid out): the entry cell, the
  /// body in the function's scope, and `push 0; return` at the end. The
  /// body's code is recorded in the program under `name` (the declared
  /// name with its process prefix), which a run that spends its step
  /// budget there quotes.
  void compileFunction(Symbol *function, const std::string &name);
  /// Code that writes `e` into the local `local`, a list element by element.
  void initialiseLocal(Symbol *local, const ZOLT::expression_t &e);
  /// Code that copies the type's defaults into `local` from constant cells.
  void initialiseLocalDefault(Symbol *local);
  /// Appends the default values of `symbol`'s cells.
  void collectDefaults(Symbol *symbol, std::vector<int32_t> &values);

  int32_t visitEmptyStatement(ZOLT::EmptyStatement &stat) override;
  int32_t visitExprStatement(ZOLT::ExprStatement &stat) override;
  int32_t visitForStatement(ZOLT::ForStatement &stat) override;
  int32_t visitIterationStatement(ZOLT::IterationStatement &stat) override;
  int32_t visitWhileStatement(ZOLT::WhileStatement &stat) override;
  int32_t visitDoWhileStatement(ZOLT::DoWhileStatement &stat) override;
  int32_t visitBlockStatement(ZOLT::BlockStatement &stat) override;
  int32_t visitSwitchStatement(ZOLT::SwitchStatement &stat) override;
  int32_t visitCaseStatement(ZOLT::CaseStatement &stat) override;
  int32_t visitDefaultStatement(ZOLT::DefaultStatement &stat) override;
  int32_t visitIfStatement(ZOLT::IfStatement &stat) override;
  int32_t visitBreakStatement(ZOLT::BreakStatement &stat) override;
  int32_t visitContinueStatement(ZOLT::ContinueStatement &stat) override;
  int32_t visitReturnStatement(ZOLT::ReturnStatement &stat) override;

  // ==== Section of the network, clock constraints and properties ===========
  // (owned by the second compiler author; defined in their own files)

  /// Step 3 of `compile`: a new `ExpressionAnalyser` over this compiler,
  /// kept in `analyser`, resolving names from the current scope.
  void makeAnalyser();
  /// Step 7 of `compile`, after the declarations: the `System` with its
  /// location table sized for every location of every process (each
  /// element of a process array counted; `RuntimeError` "Cannot handle
  /// systems with more than 65535 locations" before any process is
  /// compiled), every process in the order of the process list, the
  /// progress measures and the before-update and after-update expressions.
  void compileNetwork();
  /// Compiles the process (or process array) `process` under `name`: its
  /// offset is the current table size; an array instantiates each element
  /// as "name[i]" with i appended to `indices` (restored on return); one
  /// process gets its `Process` in the `System`, its template's frame
  /// declared in its own scope (the template-set members take `indices`,
  /// the others their initialisers or arguments), its edges (one per
  /// combination of select values, the first select variable counting
  /// fastest, all with the index of their template edge) and its initial
  /// location. The scope is the process's parent again on return.
  void instantiate(const std::string &name, Symbol *process, std::vector<int32_t> &indices);
  /// Called by `declare` for a location of the process being instantiated
  /// (the current scope): adds it to the location table with the process
  /// declaration's number, sets its invariant (always holding when it has
  /// none), makes its location cell and records it in the last process.
  /// `Bug` when the location table is full.
  void compileLocation(Symbol *location);
  /// One run-time edge from a template edge in the current process scope:
  /// the guard's plain form and property form (the form of its clock part,
  /// always holding when it has none), the update, the clocks the update
  /// surely writes, the synchronisation with every value it can take (0,
  /// no values and "tau" without one). Source, target and index are set by
  /// the caller.
  base::Handle<model::Edge> compileEdge(ZOLT::edge_t &edge);
  /// Appends one (guard or null, measure) pair per record to the `System`.
  void compileProgressMeasures(const std::list<ZOLT::progress_t> &measures);
  /// Whether some update (of an edge, or the system's before- or
  /// after-update), or a function it calls, assigns (:=) a clock a value
  /// whose range reaches 1 or more. The root is the scope again on every
  /// return, an exception included, so that queries compiled afterwards
  /// resolve from the root.
  bool hasNonZeroClockReset();
  /// The property form of `e` (not empty) in the current scope: integer and
  /// boolean expressions are adaptors over their run-time expression;
  /// conjunctions (clock constraints merged into one node), disjunctions,
  /// negations, inline ifs ((c and a) or (not c and b)) and quantifiers
  /// (unrolled; always or never over an empty range) are built from their
  /// operands' forms; comparisons by `normaliseConstraint`; the deadlock
  /// atom by the factory installed in deadlock_hook.h. `Bug` "Operation %d
  /// not supported." for any other kind (and for the deadlock atom without
  /// a factory); `RuntimeError` naming `kMaxNesting` for a tree deeper than
  /// the limit (or whose negation would be). Built without recursion.
  base::Handle<model::TCTLExpression> makeTCTLExpression(const ZOLT::expression_t &e);
  /// The clock constraint a comparison (kinds < .. >) stands for, as atoms
  /// x_i - x_j < or <= bound with the clocks i and j may name and the
  /// bound's range; == gives one node of two atoms, != a disjunction of two.
  /// `Bug` "Cannot normalise constraint of this kind" for another kind.
  base::Handle<model::TCTLExpression> normaliseConstraint(const ZOLT::expression_t &e);
  /// The values of the given cells, each evaluated without a state (clock
  /// cells give their clock index, channel cells their id). Expects cells
  /// whose value needs no state.
  std::set<int32_t> clockNumbers(const std::set<std::pair<Symbol *, int32_t>> &targets);

  // ==== End of the second author's section ==================================

private:
  // Compile-time runs: appends `halt`, runs the code from `entry` on
  // without a state, appends the result words to `out` and removes the
  // code (on an error the caller removes it).
  void runAtCompileTime(int32_t entry, std::vector<int32_t> &out);
  // The name of the element `index` of `name` ("%s[%d]", never cut).
  static std::string elementName(const std::string &name, int32_t index);
  // The evaluated range of an int or scalar type (the size type of an
  // array included).
  std::pair<int32_t, int32_t> evaluateRange(const ZOLT::type_t &type);
  // Appends one instruction with the current line.
  void emit(model::Opcode opcode);
  void emit(model::Opcode opcode, int32_t operand);
  void emit(model::Opcode opcode, int32_t operand1, int32_t operand2);
  // Appends a forward jump with target 0 and returns its index, for
  // `patchJump` once the target (a `Program::label`) is known.
  int32_t emitJump(model::Opcode opcode);
  void patchJump(int32_t jump, int32_t target);
  // Loads an address result as its values (the second half of
  // `compileValue`).
  void loadValue(Symbol *address);
  // The `Symbol` of an identifier from the current scope; `RuntimeError`
  // naming it when there is none.
  Symbol *resolve(const ZOLT::expression_t &identifier);
  // Helpers of `compileExpression`.
  Symbol *compileOther(const ZOLT::expression_t &e);
  Symbol *compileChain(const ZOLT::expression_t &e);
  void compileClockTest(const ZOLT::expression_t &e);
  void compileQuantifier(const ZOLT::expression_t &e);
  Symbol *compileAssignment(const ZOLT::expression_t &e);
  Symbol *compileInlineIf(const ZOLT::expression_t &e);
  Symbol *compileCall(const ZOLT::expression_t &e);
  // Whether a value stored into a bool cell must be normalised to 0 or 1
  // (`not; not`): unless its analysed range lies within [0, 1]. The type
  // does not bound the value: an inline if typed bool may yield an int from
  // one branch, a function typed bool may return any int. Runs compile-time
  // code, so callers ask before they emit the instructions of the store.
  bool needsTruthNormalisation(const ZOLT::expression_t &value);
  // Counts one level of expression or statement nesting; `RuntimeError`
  // naming the limit beyond `kMaxNesting` of either.
  class Nesting {
  public:
    Nesting(Compiler &compiler, bool statement);
    ~Nesting() { --*counter; }
    Nesting(const Nesting &) = delete;
    Nesting &operator=(const Nesting &) = delete;

  private:
    int32_t *counter;
  };
  // Local initialisation at an absolute cell, for nested lists.
  void initialiseAt(Symbol *target, int32_t cell, const ZOLT::expression_t &e);
  // A statement with its nesting counted.
  void compileStatement(ZOLT::Statement &stat);
  // Lays out what a reference symbol points to, keeping its own offset.
  void layoutReferenced(Symbol *symbol);
  // The steps of `makeTCTLExpression` (compiler_properties.cpp).
  // The sub-expressions whose property forms make that of `node`, in the
  // order they are built; none for an atom (an integer or boolean
  // expression, a comparison, an empty quantifier, the deadlock atom or an
  // unsupported kind). `chain` becomes true when they are the in-order
  // operands of a long chain of node's operator (&& or ||), to be joined as
  // a balanced tree; quantifiers are unrolled over their range.
  std::vector<ZOLT::expression_t> propertyOperands(const ZOLT::expression_t &node, bool &chain);
  // The property form of a node without operands; `Bug` "Operation %d not
  // supported." for a kind that has none.
  base::Handle<model::TCTLExpression> propertyAtom(const ZOLT::expression_t &node);
  // The property form of `node` (not a chain) from `parts`, the forms of
  // its operands in the order `propertyOperands` gave them (moved from);
  // `RuntimeError` naming `kMaxNesting` for a result too deep.
  BuiltProperty combineProperty(const ZOLT::expression_t &node, std::vector<BuiltProperty> &parts);

  ZOLT::TimedAutomataSystem *parsedSystem;
  base::Handle<model::System> network;
  base::Handle<model::VariableTable> variables;
  base::Handle<model::Program> program;
  base::Handle<ExpressionAnalyser> analyser;
  Symbol *scope = nullptr;
  std::vector<int32_t> initialValues;
  size_t initialCursor = 0;
  int32_t line = 0;
  // The symbol tree; kept with the other compile-time data.
  base::Handle<Symbol> root;
  // Current nesting of expressions and of statements.
  int32_t expressionDepth = 0;
  int32_t statementDepth = 0;
};

} // namespace compiler

#endif
