#ifndef ZARVIK_FRONTEND_SYSTEMBUILDER_H
#define ZARVIK_FRONTEND_SYSTEMBUILDER_H

// The builder that turns the callbacks of the model grammar and of the XML
// model reader into a `TimedAutomataSystem`: variables and constants, type
// definitions, record types, initialisers, functions with statement bodies,
// templates with locations and edges, instantiations, the system line,
// progress measures and the update expressions.
//
// Its operations are spread over three files by job:
//   systembuilder_declarations.cpp  declarations, functions and statements;
//   systembuilder_templates.cpp     templates, locations and edges;
//   systembuilder_system.cpp        instantiation, system line, lifecycle and
//                                   the recovery from unfinished constructs.
//
// Errors in the model are reported through the error handler (building goes
// on) or thrown as ZOLT::TypeException, which the parser and the XML reader
// catch and report. In both cases the stacks are left as the driver expects
// after the construct.
//
// Recovery. After a syntax error the parser may leave a construct unfinished:
// its end callback never comes. Function bodies, statement blocks, loops over
// a range and quantifiers never span two texts, and neither do templates and
// edges that a text began (the XML reader begins its templates and edges
// itself and lets them span the texts of their labels and declarations;
// `ZOLT::parsing()` tells the two kinds of callback apart).
// Whatever a text began and left open is therefore closed when the next text
// begins (`setErrorHandler`), when the XML reader's own callbacks arrive, and
// at the structural points where it cannot be open any more (a new function,
// template or edge, an instantiation, the system line). Every scope the
// builder opens records the scope-stack depth below it and is closed by
// cutting the stack back to that depth, so an interrupted inner construct
// never makes an outer one pop the wrong scope. Closing never deletes a
// block that a function owns; nested blocks that were never attached are
// deleted.
//
// A template declared inside another template's declarations is refused:
// "Template declarations are not allowed inside templates", and the
// callbacks of its body up to its end are dropped (its local declarations
// land in the enclosing template).
//
// Callbacks that arrive where their construct cannot be (no driver of this
// system makes them, but a broken stack or another driver might) consume
// their operands and throw TypeException: "Statement outside of function",
// "Missing block" (a block end with no block open), "Missing statement" (a
// loop or conditional without its body), "Location or edge outside of a
// template", "Label is not part of an edge", besides the "Missing ..." texts
// of the expression builder. A loop over a range whose variable cannot be
// declared (for (i : void)) is reported as "SystemBuilder::iterationEnd(const
// char *): Could not resolve symbol!" and building goes on.

#include "frontend/expressionbuilder.h"
#include "frontend/statement.h"
#include "frontend/system.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ZOLT {

class SystemBuilder : public ExpressionBuilder {
public:
  /// A builder filling `system` (borrowed; it must outlive the builder).
  /// The system's global frame is the only scope; no function, template or
  /// edge is open. `setErrorHandler` must be called before the first
  /// callback: the XML reader may call `procBegin` before any text is
  /// parsed, so its driver installs the handler first.
  explicit SystemBuilder(TimedAutomataSystem &system);
  /// Deletes the nested blocks of an unfinished function that were never
  /// attached (a function's own body stays with the function); everything
  /// else created belongs to the system.
  ~SystemBuilder() override;

  /// Stores the handler and closes what earlier texts left open, dropping
  /// parameters and template sets that no function or template took.
  void setErrorHandler(ErrorHandler *handler) override;

  // Declarations (systembuilder_declarations.cpp).
  void declTypeDef(const char *name, uint32_t dim) override;
  void declTypeDefEnd() override;
  void declVar(const char *name, uint32_t dim, bool init) override;
  void declVarEnd() override;
  void declInitialieserList(uint32_t num) override;
  void declFieldInit(const char *name) override;
  void declParameter(const char *name, bool reference, uint32_t dim) override;
  void declParameterEnd() override;
  void declFuncBegin(const char *name, uint32_t n) override;
  void declFuncEnd() override;

  // Statements of function bodies (systembuilder_declarations.cpp).
  void blockBegin() override;
  void blockEnd() override;
  void emptyStatement() override;
  void forBegin() override;
  void forEnd() override;
  void iterationBegin(const char *name) override;
  void iterationEnd(const char *name) override;
  void whileBegin() override;
  void whileEnd() override;
  void doWhileBegin() override;
  void doWhileEnd() override;
  void ifBegin() override;
  void ifElse() override;
  void ifEnd(bool hasElse) override;
  void breakStatement() override;
  void continueStatement() override;
  void switchStatement() override;
  void switchEnd() override;
  void caseBegin() override;
  void caseEnd() override;
  void defaultBegin() override;
  void defaultEnd() override;
  void exprStatement() override;
  void returnStatement(bool hasValue) override;
  /// Refuses a call of the function being built: "recursion is not allowed".
  void exprCallBegin() override;

  // Templates, locations and edges (systembuilder_templates.cpp).
  void procTemplateSet(const char *name) override;
  void procBegin(const char *name, uint32_t n, uint32_t m) override;
  void procEnd() override;
  void procState(const char *name, bool hasInvariant) override;
  void procStateCommit(const char *name) override;
  void procStateUrgent(const char *name) override;
  void procStateWinning(const char *name) override;
  void procStateLosing(const char *name) override;
  void procStateInit(const char *name) override;
  void procEdgeBegin(const char *from, const char *to, bool control) override;
  void procEdgeEnd(const char *from, const char *to) override;
  /// The label callbacks of an edge. Labels of an edge that `procEdgeBegin`
  /// refused are dropped silently (the refusal was reported); a label with
  /// no edge at all (a guard label inside a location, say) is dropped and
  /// refused with "Label is not part of an edge".
  void procSelect(const char *name) override;
  void procGuard() override;
  void procSync(int32_t type) override;
  void procUpdate() override;

  // Instantiation, system line and lifecycle (systembuilder_system.cpp).
  void instantiationBegin(const char *name, const char *templ) override;
  void instantiationEnd(const char *name, const char *templ, uint32_t arguments) override;
  void process(const char *name) override;
  void declProgress(bool guard) override;
  void beforeUpdate() override;
  void afterUpdate() override;
  void priorityFirst(const char *name) override;
  void priorityEqual(const char *name) override;
  void priorityLess(const char *name) override;
  /// Closes whatever is still open; builds nothing.
  void modelEnd() override;

private:
  // An open statement block and the scope-stack depth below its scope.
  struct OpenBlock {
    BlockStatement *block;
    size_t scopeMark;
  };
  // An open loop over a range: its statement (already in its block, with an
  // empty statement standing in for the body) and the scope-stack depth
  // below its scope.
  struct OpenIteration {
    IterationStatement *statement;
    size_t scopeMark;
  };
  // The state of the edge being built.
  enum class EdgeState { NONE, OPEN, REFUSED };

  declarations_t &getCurrentDeclarations();

  // Declaration helpers (systembuilder_declarations.cpp).
  /// The type on top of the type stack, which a declaration keeps for all
  /// of its names. Without one, drops the name's `dim` array sizes and
  /// throws "Missing type".
  type_t declaredType(uint32_t dim);
  /// Ends a declaration: pops its type ("Missing type" if there is none).
  void dropDeclaredType();

  // Statement helpers (systembuilder_declarations.cpp).
  void appendStatement(Statement *statement);
  Statement *takeStatement();
  /// The body of a loop or conditional taken out of the current block; an
  /// empty statement when there is none, and then `missing` becomes true.
  std::unique_ptr<Statement> takeBody(bool &missing);
  void pushBlock(BlockStatement *block, size_t scopeMark);
  void closeBlock();
  void closeScopesTo(size_t depth);

  // Marks and edge checks (systembuilder_templates.cpp).
  void markLocation(const char *name, int32_t flag, int32_t conflict, const char *conflictText);
  bool takeLabelExpression(expression_t &out);
  static void checkBinding(const type_t &type);

  // Recovery (systembuilder_system.cpp).
  bool inRefusedTemplate();
  /// Run first by the callbacks of templates, locations and edges: closes
  /// the quantifiers that no expression ended and, for a call that no parse
  /// makes (the XML reader's own), whatever the last text left open.
  void closeLeftovers();
  void closeUnfinished();
  void closeFunction();
  void closeEdge();
  void closeTemplate();

  frame_t templateSets;
  frame_t parameters;
  function_t *currentFunction = nullptr;
  template_t *currentTemplate = nullptr;
  edge_t *currentEdge = nullptr;
  std::vector<OpenBlock> blocks;

  // Recovery state: the scope depths below the current function's scope,
  // the current template's frame and the current edge's select frame; the
  // open loops over a range; whether the template and the edge were begun
  // inside a parsed text; how many refused nested templates are open.
  size_t functionMark = 0;
  size_t templateMark = 0;
  size_t edgeMark = 0;
  std::vector<OpenIteration> iterations;
  bool templateFromText = false;
  bool edgeFromText = false;
  EdgeState edgeState = EdgeState::NONE;
  uint32_t refusedTemplates = 0;
};

} // namespace ZOLT

#endif
