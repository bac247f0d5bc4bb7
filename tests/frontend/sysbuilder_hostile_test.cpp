// Hostile models: each gives diagnostics and never a crash, a leak or a
// corrupted system (run under the sanitizers). Also the builders' recovery
// from constructs that a syntax error left unfinished, and from callbacks
// whose operands are missing.

#include "sysbuilder_support.h"

#include "frontend/constants.h"
#include "frontend/xmlreader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ZOLT;
using namespace ZOLT::Constants;
using namespace ZOLT::buildertest;

// A document with global declarations `globals` and one or two templates
// whose inner XML is given.
std::string document(const std::string &globals, const std::string &first,
                     const std::string &second = "", const std::string &system = "system P;") {
  // Globals go into the document's declaration element, before the templates.
  std::string text = "<nta><declaration>" + globals + "</declaration>";
  text += "<template><name>P</name>" + first + "</template>";
  // A second template, named Q, is added only when its text is non-empty, so the default "" gives
  // a document with P alone.
  if (!second.empty())
    text += "<template><name>Q</name>" + second + "</template>";
  text += "<system>" + system + "</system></nta>";
  return text;
}

// Parses the XML text into the model's builder, sending reports to the model's error handler, and
// returns the reader's result.
int32_t read(Model &model, const std::string &text) {
  return readXmlFromMemory(text.c_str(), model.builder.get(), &model.errors, true);
}

// --- A template declared inside a template ---------------------------------------

TEST(SystemBuilderHostile, TemplateInsideATemplatesDeclarationsIsRefused) {
  // A process declared inside P's declarations is refused with one error, and everything after it
  // in P, the local after and P's locations and edges included, is built as if N were absent.
  Model model;
  read(model,
       document("int g;", "<declaration>int before; process N() { int inner; state n1; init n1;"
                          " trans n1 -> n1 { guard g > 0; }; } int after;</declaration>"
                          "<location id=\"a\"><name>a</name></location>"
                          "<location id=\"b\"><name>b</name></location><init ref=\"a\"/>"
                          "<transition><source ref=\"a\"/><target ref=\"b\"/>"
                          "<label kind=\"guard\">after &gt; 0</label></transition>"));
  ASSERT_EQ(1u, model.errors.getErrors().size());
  const diagnostic_t &refusal = model.errors.getErrors()[0];
  EXPECT_EQ("Template declarations are not allowed inside templates", refusal.message);
  // The error carries the path of P's declaration element.
  EXPECT_EQ("/nta/template[1]/declaration", refusal.path);

  // The refused template is not in the system; its locations and edges are
  // dropped, and the enclosing template is complete.
  EXPECT_EQ(nullptr, model.findTemplate("N"));
  EXPECT_EQ(1u, model.system.getTemplates().size());
  template_t *p = model.findTemplate("P");
  ASSERT_NE(nullptr, p);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), locationNames(*p));
  EXPECT_EQ("a", p->initial.getName());
  ASSERT_EQ(1u, p->edges.size());
  // The guard resolves after, declared in P behind the refused template, so P's scope was still
  // open when it was read.
  EXPECT_EQ("after > 0", p->edges.front().guard.toString());
  EXPECT_EQ(1u, model.system.getProcesses().size());
}

// An unfinished inner template is refused, then the end of the declaration text is a syntax error;
// neither P nor the separate template Q is damaged.
TEST(SystemBuilderHostile, UnfinishedTemplateInsideATemplateDoesNotSwallowTheRest) {
  Model model;
  read(model,
       document("",
                "<declaration>process N() { state n1;</declaration>"
                "<location id=\"a\"><name>a</name></location><init ref=\"a\"/>"
                "<transition><source ref=\"a\"/><target ref=\"a\"/></transition>",
                "<location id=\"q\"><name>q</name></location><init ref=\"q\"/>", "system P, Q;"));
  const std::vector<std::string> messages = model.messages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ("Template declarations are not allowed inside templates", messages[0]);
  // Only the message's prefix is compared, leaving out whatever location follows it.
  EXPECT_EQ("syntax error, unexpected $end", messages[1].substr(0, 29));
  // Any further message is a failure: the rest of the document must parse without complaint.
  for (size_t k = 2; k < messages.size(); ++k)
    ADD_FAILURE() << messages[k];

  template_t *p = model.findTemplate("P");
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(std::vector<std::string>{"a"}, locationNames(*p));
  EXPECT_EQ(1u, p->edges.size());
  template_t *q = model.findTemplate("Q");
  ASSERT_NE(nullptr, q);
  EXPECT_EQ(std::vector<std::string>{"q"}, locationNames(*q));
  // Both P and Q are instantiated by "system P, Q;", so both processes exist.
  EXPECT_EQ(2u, model.system.getProcesses().size());
}

// A missing "}" makes the next "process" a syntax error; the check is on what the builder holds
// afterwards.
TEST(SystemBuilderHostile, UnfinishedTextTemplateIsClosedByTheNextOne) {
  Model model;
  model.parse("process A() { state s; init s;\n"
              "process B() { state t; init t; }\n"
              "system B;");
  EXPECT_EQ(std::vector<std::string>{"syntax error, unexpected T_PROCESS, expecting '}'@2.1-2.8"},
            model.diagnostics());
  // Whatever recovery made of B, no template is left open: the system line
  // resolves in the global scope.
  model.parse("process C() { state u; init u; }", part::DECLARATIONS);
  template_t *c = model.findTemplate("C");
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(std::vector<std::string>{"u"}, locationNames(*c));
  // C's scope hangs directly under the global scope, so no scope of A or B was left open.
  EXPECT_TRUE(c->frame.hasParent());
  EXPECT_TRUE(c->frame.getParent() == model.system.getGlobals().frame);
}

// --- Labels without an edge ------------------------------------------------------

TEST(SystemBuilderHostile, EdgeLabelsInsideALocationAreRefused) {
  // In the first template no edge exists yet; in the second the first
  // template's last edge must stay as it was.
  Model model;
  // The same four edge labels are placed in a location of each template; each is refused on its
  // own.
  const std::string labels = "<label kind=\"select\">i : int[0,1]</label>"
                             "<label kind=\"guard\">g &gt; 1</label>"
                             "<label kind=\"synchronisation\">c!</label>"
                             "<label kind=\"assignment\">g = 2</label>";
  read(model,
       document("int g; chan c;",
                "<location id=\"a\"><name>a</name>" + labels +
                    "</location><init ref=\"a\"/>"
                    "<transition><source ref=\"a\"/><target ref=\"a\"/>"
                    "<label kind=\"guard\">g == 0</label></transition>",
                "<location id=\"q\"><name>q</name>" + labels + "</location><init ref=\"q\"/>",
                "system P, Q;"));
  // Four labels in each of two templates make eight reports.
  std::vector<std::string> expected(8, "Label is not part of an edge");
  EXPECT_EQ(expected, model.messages());
  // The second report points at the second label of P's first location.
  EXPECT_EQ("/nta/template[1]/location[1]/label[2]", model.errors.getErrors()[1].path);
  template_t *p = model.findTemplate("P");
  ASSERT_EQ(1u, p->edges.size());
  const edge_t &edge = p->edges.front();
  // The stray labels of both templates leave P's only edge as written: its guard is its own, and
  // its sync, assignment and select are untouched.
  EXPECT_EQ("g == 0", edge.guard.toString());
  EXPECT_TRUE(edge.sync.empty());
  EXPECT_EQ(1, edge.assignment.getValue());
  EXPECT_EQ(0, edge.select.getSize());
  // Operands of the refused labels were consumed from the expression stack.
  EXPECT_EQ(0u, model.builder->getExpressions().size());
}

// Without an open edge the label callbacks throw; each is first given the operand it would
// consume.
TEST(SystemBuilderHostile, LabelCallbacksWithoutAnyEdge) {
  Model model;
  SystemBuilder &b = *model.builder;
  b.exprNar(1);
  EXPECT_THROW(b.procGuard(), TypeException);
  b.exprNar(1);
  EXPECT_THROW(b.procSync(1), TypeException);
  b.exprNar(1);
  EXPECT_THROW(b.procUpdate(), TypeException);
  // The select callback consumes a type rather than an expression.
  b.typeName(0, "int", 0);
  EXPECT_THROW(b.procSelect("i"), TypeException);
  // Operands are consumed all the same.
  EXPECT_EQ(0u, b.getExpressions().size());
}

// An edge with an unknown source is refused with one report, and its select, guard, sync and
// assignment add none.
TEST(SystemBuilderHostile, LabelsOfARefusedEdgeAreDroppedSilently) {
  Model model;
  model.parse("int x; chan c;\n"
              "process P() { state a, b; init a;\n"
              "  trans a -> b { guard x == 0; },\n"
              "        nosuch -> b { select i : int[0,1]; guard x > 1; sync c!; assign x = 1; },\n"
              "        b -> a { guard x == 2; };\n"
              "}\n"
              "system P;");
  EXPECT_EQ(std::vector<std::string>{"No such location (source)@4.9-4.20"}, model.diagnostics());
  template_t *p = model.findTemplate("P");
  // Only the two valid edges remain, in written order.
  ASSERT_EQ(2u, p->edges.size());
  EXPECT_EQ("x == 0", p->edges.front().guard.toString());
  EXPECT_TRUE(p->edges.front().sync.empty());
  EXPECT_EQ(1, p->edges.front().assignment.getValue());
  // The template's scope stayed: the last edge still resolves its names.
  EXPECT_EQ("x == 2", p->edges.back().guard.toString());
  // The report did not close P: it is still instantiated once.
  EXPECT_EQ(1u, model.system.getProcesses().size());
}

// --- Records with constant fields -------------------------------------------------

TEST(SystemBuilderHostile, ConstantRecordFieldsKeepTheTypeStackInStep) {
  // Three refused constant fields across two records: the type stack stays in step, so
  // declarations before and after keep their own types.
  Model model;
  model.parse("int before;\nstruct { const int a, b; int c; } s;\nstruct { const int d; } t[2];\n"
              "bool after;",
              part::DECLARATIONS);
  EXPECT_EQ((std::vector<std::string>{"Constant fields not allowed in struct@2.20-2.21",
                                      "Constant fields not allowed in struct@2.23-2.24",
                                      "Constant fields not allowed in struct@3.20-3.21"}),
            model.diagnostics());
  // The refused fields a and b stay fields of s, followed by c.
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}),
            namesOf(model.globalType("s").getRecordFields()));
  EXPECT_TRUE(model.globalType("t").getBase() == type_t::ARRAY);
  EXPECT_TRUE(model.globalType("after") == type_t::BOOL);
  EXPECT_TRUE(model.globalType("before").getBase() == type_t::INT);
}

// --- Unfinished function bodies ----------------------------------------------------

TEST(SystemBuilderHostile, TextEndingInsideAFunctionThenAnotherFunction) {
  // The text ends inside an inner block of f; a second text then declares another function and a
  // global.
  Model model;
  model.parse("int f() { int x; x = 1; { int y; y = x;", part::DECLARATIONS);
  // The end of the text, one past its 38 characters.
  EXPECT_EQ(std::vector<std::string>{"syntax error, unexpected $end@1.39-1.40"},
            model.diagnostics());
  // Clearing the reports lets the second parse be checked on its own.
  model.errors.clear();
  model.parse("int g() { return 2; } int h = 3;", part::DECLARATIONS);
  EXPECT_TRUE(model.messages().empty());

  function_t *f = Model::findFunction(model.system.getGlobals(), "f");
  function_t *g = Model::findFunction(model.system.getGlobals(), "g");
  ASSERT_NE(nullptr, f);
  ASSERT_NE(nullptr, g);
  // f keeps what its body had when the text ended; the open inner block was
  // never attached and is gone.
  ASSERT_NE(nullptr, f->body);
  // f keeps the one statement its body had at the end; declarations are no statements, and the
  // unclosed block was never attached.
  EXPECT_EQ(1u, f->body->size());
  ASSERT_NE(nullptr, g->body);
  EXPECT_EQ(1u, g->body->size());
  // g and h are globals, not locals of f.
  EXPECT_TRUE(g->body->getFrame().getParent() == model.system.getGlobals().frame);
  EXPECT_FALSE(model.global("h").empty());
}

// Parameters and template sets collected by a head that a syntax error cut
// off before its function or template began belong to no one: they must not
// turn up in the signature of whatever a later text declares.
TEST(SystemBuilderHostile, ParametersOfAnInterruptedHeadDoNotLeakIntoTheNextText) {
  // The declarations hold an interrupted function head with parameter a and an interrupted process
  // head with a template set and parameter c; neither may reach P.
  Model model;
  read(model, "<nta><declaration>int f(int a) x; process Q[s : int[0,1]](int c) y</declaration>"
              "<template><name>P</name><parameter>int b</parameter>"
              "<location id=\"l\"/><init ref=\"l\"/></template>"
              "<instantiation>P1 = P(1);</instantiation><system>system P1;</system></nta>");
  // Only the syntax errors of the declarations: the instance fits P's one
  // parameter.
  for (const std::string &message : model.messages())
    EXPECT_EQ("syntax error", message.substr(0, 12)) << message;
  template_t *p = model.findTemplate("P");
  ASSERT_NE(nullptr, p);
  // P's parameters are exactly its own b.
  EXPECT_EQ((std::vector<std::string>{"b"}), namesOf(p->symbol.getType().getParameters()));
  // No template set from Q's head remains, whether templateSets is empty or has size 0.
  EXPECT_TRUE(p->templateSets.empty() || p->templateSets.getSize() == 0);

  // The same between two texts of a textual model.
  Model text;
  // The interrupted head of g collects a and b; h must get only its own c.
  text.parse("void g(int a, int b) x;", part::DECLARATIONS);
  text.errors.clear();
  text.parse("void h(int c) { }", part::DECLARATIONS);
  EXPECT_TRUE(text.messages().empty());
  function_t *h = Model::findFunction(text.system.getGlobals(), "h");
  ASSERT_NE(nullptr, h);
  EXPECT_EQ((std::vector<std::string>{"c"}), namesOf(h->symbol.getType().getParameters()));
}

// A function with an open inner block ends the declaration text; the locations and edges that
// follow must resolve names in the template and global scopes.
TEST(SystemBuilderHostile, UnfinishedFunctionInATemplateBeforeItsLocations) {
  Model model;
  read(model, document("clock x;",
                       "<declaration>int f(int x) { { return x;</declaration>"
                       "<location id=\"a\"><name>a</name>"
                       "<label kind=\"invariant\">x &lt;= 3</label></location><init ref=\"a\"/>"
                       "<transition><source ref=\"a\"/><target ref=\"a\"/>"
                       "<label kind=\"assignment\">x = 0</label></transition>"));
  // The only report is the syntax error at the end of the declaration text.
  ASSERT_EQ(1u, model.messages().size());
  EXPECT_EQ("syntax error, unexpected $end", model.messages()[0].substr(0, 29));
  template_t *p = model.findTemplate("P");
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(1u, p->locations.size());
  // The invariant and the update see the global clock, not f's parameter.
  const location_t &a = p->locations.front();
  // x in the invariant and in the update is the global clock, so f's parameter x is no longer in
  // scope.
  EXPECT_TRUE(a.invariant[0].getSymbol() == model.global("x"));
  EXPECT_TRUE(p->edges.front().assignment[0].getSymbol() == model.global("x"));
  function_t *f = Model::findFunction(*p, "f");
  ASSERT_NE(nullptr, f);
  // f is registered, but its body is empty: the inner block holding the return was never attached.
  EXPECT_EQ(0u, f->body->size());
}

TEST(SystemBuilderHostile, NestedBlockWithADeclarationError) {
  // The error in the inner block's declarations makes the parser resume in
  // the function's statements, so the inner block never ends and its "}"
  // ends the function instead.
  Model model;
  model.parse("int x;\n"
              "int f() { { int y = ; x = 1; } return x; }",
              part::DECLARATIONS);
  // The declaration's syntax error comes first; the return check follows because the only
  // statement was lost with the block.
  const std::vector<std::string> messages = model.messages();
  ASSERT_GE(messages.size(), 2u);
  // The open inner block (holding "x = 1") is deleted; the body is checked
  // and kept.
  EXPECT_EQ("Return statement expected", messages[1]);
  function_t *f = Model::findFunction(model.system.getGlobals(), "f");
  ASSERT_NE(nullptr, f);
  ASSERT_NE(nullptr, f->body);
  // The body is empty, since the deleted inner block held the only statement.
  EXPECT_EQ(0u, f->body->size());
  // The scope stack is back to the global frame: later declarations and
  // functions are global.
  model.errors.clear();
  // A later parse in the same model declares a global and a function directly under the global
  // scope.
  model.parse("int later; int g() { return later; }", part::DECLARATIONS);
  EXPECT_TRUE(model.messages().empty());
  EXPECT_FALSE(model.global("later").empty());
  function_t *g = Model::findFunction(model.system.getGlobals(), "g");
  ASSERT_NE(nullptr, g);
  EXPECT_TRUE(g->body->getFrame().getParent() == model.system.getGlobals().frame);
}

// --- Loops over unusable types ------------------------------------------------------

TEST(SystemBuilderHostile, LoopOverVoidIsADiagnostic) {
  // The parse still returns 0, though two reports are made.
  Model model;
  ASSERT_EQ(0, model.parse("int x;\nvoid f() { for (i : void) x = 1; x = 2; }\nint after;",
                           part::DECLARATIONS));
  // Both at the span of the loop's head.
  EXPECT_EQ((std::vector<std::string>{
                "Cannot declare variable of this type@2.12-2.26",
                "SystemBuilder::iterationEnd(const char *): Could not resolve symbol!@2.12-2.26"}),
            model.diagnostics());
  function_t *f = Model::findFunction(model.system.getGlobals(), "f");
  ASSERT_NE(nullptr, f);
  // The loop and the following "x = 2" are both statements of f.
  ASSERT_EQ(2u, f->body->size());
  IterationStatement *loop = dynamic_cast<IterationStatement *>(*f->body->begin());
  ASSERT_NE(nullptr, loop);
  // The loop is kept, with its assignment as body.
  EXPECT_NE(nullptr, dynamic_cast<ExprStatement *>(loop->stat));
  // The refused loop variable is not added as a local.
  EXPECT_TRUE(f->variables.empty());
  // Parsing goes on after f: after is declared.
  EXPECT_FALSE(model.global("after").empty());
}

// A loop over void with a parameter's name iterates over that parameter: the type is refused, but
// the name resolves outward.
TEST(SystemBuilderHostile, LoopOverVoidNamingAnOuterSymbolIteratesOverIt) {
  Model model;
  // The parameter is a plain int and so has the default range.
  model.parse("void f(int i, const int n) { for (i : void) ; for (n : void) ; }",
              part::DECLARATIONS);
  // The const parameter n has no range, so its loop adds "Range expected" after the type report.
  EXPECT_EQ((std::vector<std::string>{"Cannot declare variable of this type",
                                      "Cannot declare variable of this type", "Range expected"}),
            model.messages());
  function_t *f = Model::findFunction(model.system.getGlobals(), "f");
  ASSERT_EQ(2u, f->body->size());
  IterationStatement *loop = dynamic_cast<IterationStatement *>(*f->body->begin());
  ASSERT_NE(nullptr, loop);
  // The first loop's symbol is i, the first symbol of the body's frame.
  EXPECT_TRUE(loop->symbol == f->body->getFrame()[0]);
}

// --- Queries over records written in place -----------------------------------------

TEST(SystemBuilderHostile, QuantifyingOverAnInPlaceRecord) {
  // In a lone expression "struct" is a keyword and reaches the builder's
  // record callbacks; the record type is made and the quantifier refuses it.
  TimedAutomataSystem system;
  // The record type is built, and the quantifier is reported at the span of the whole expression.
  ExpressionRun lone = parseExpression(system, "forall (i : struct { int a; bool b[2]; }) true");
  EXPECT_EQ(std::vector<std::string>{"Quantifier must range over scalar type@1.1-1.42"},
            lone.diagnostics());
  ASSERT_EQ(FORALL, lone.expression.getKind());
  // The quantifier's first child is its bound variable, typed as the in-place record with fields a
  // and b.
  const type_t record = lone.expression[0].getType();
  ASSERT_TRUE(record.getBase() == type_t::RECORD);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), namesOf(record.getRecordFields()));

  // Braces holding a syntax error give an empty record.
  ExpressionRun broken = parseExpression(system, "exists (j : struct { 1 }) true");
  // A syntax error inside the braces gives a record without fields, reported in turn before the
  // quantifier refuses it.
  std::vector<std::string> messages = broken.messages();
  ASSERT_EQ(3u, messages.size()); // a syntax error first
  EXPECT_EQ("member declarations expected", messages[1]);
  EXPECT_EQ("Quantifier must range over scalar type", messages[2]);
  // The quantifier is still built as EXISTS.
  EXPECT_EQ(EXISTS, broken.expression.getKind());

  // In a query "struct" is no keyword: the text is a syntax error.
  QueryBuilder builder(system);
  ErrorHandler errors;
  // The property parser returns -1, and its lone report is the syntax error.
  EXPECT_EQ(-1, parsePropertyText("E<> forall (i : struct { int a; }) true\n", &builder, &errors));
  EXPECT_EQ(
      std::vector<std::string>{
          "syntax error, unexpected T_ID, expecting T_STRUCT or T_TYPENAME@1.17-1.23"},
      diagnosticsOf(errors));
}

// --- Quantifier scopes that an error left open --------------------------------------

TEST(SystemBuilderHostile, QuantifierWhoseInnerEndWasDropped) {
  // A quantifier whose inner body is cut off by a syntax error, with an outer body still after it.
  TimedAutomataSystem system;
  ExpressionBuilder builder(system);
  ErrorHandler errors;
  // parseModelText returns 0 here, and the last report is the missing operand.
  ASSERT_EQ(0, parseModelText("forall (i : int[0,3]) (exists (j : int[0,3]) j +) || i > 0",
                              &builder, &errors, true, part::EXPRESSION));
  EXPECT_EQ("expression expected", messagesOf(errors).back());
  // The recovery leaves the inner body's j behind; the quantifier is on top.
  ASSERT_EQ(2u, builder.getExpressions().size());
  const expression_t e = builder.getExpressions().top();
  ASSERT_EQ(FORALL, e.getKind());
  EXPECT_EQ("i", e[0].getSymbol().getName());
  // e[1] is the body "(...) || i > 0", e[1][1] is "i > 0", and its identifier is the forall's own
  // bound variable.
  EXPECT_TRUE(e[1][1][0].getSymbol() == e[0].getSymbol());
  // Both scopes are gone.
  errors.clear();
  // Parsing again with the same builder shows both scopes were popped: neither i nor j resolves.
  parseModelText("i + j", &builder, &errors, true, part::EXPRESSION);
  EXPECT_EQ((std::vector<std::string>{"Unknown identifier: i", "Unknown identifier: j"}),
            messagesOf(errors));
}

// Unfinished quantifiers in an invariant and in a guard: those labels are dropped, and their
// scopes do not leak into later labels or into Q.
TEST(SystemBuilderHostile, FailedQuantifierParseLeavesNoScopeBehind) {
  Model model;
  read(model,
       document("int g;",
                "<location id=\"a\"><name>a</name>"
                "<label kind=\"invariant\">forall (i : int[0,3]) (</label></location>"
                "<init ref=\"a\"/>"
                "<transition><source ref=\"a\"/><target ref=\"a\"/>"
                "<label kind=\"guard\">exists (k : int[0,1]) k == </label>"
                "<label kind=\"assignment\">g = 1</label></transition>"
                "<transition><source ref=\"a\"/><target ref=\"a\"/>"
                "<label kind=\"guard\">g == 1</label></transition>",
                "<location id=\"q\"><name>q</name></location><init ref=\"q\"/>", "system P, Q;"));
  const std::vector<std::string> messages = model.messages();
  // One report per broken label.
  ASSERT_EQ(2u, messages.size());
  template_t *p = model.findTemplate("P");
  ASSERT_EQ(2u, p->edges.size());
  // The broken invariant leaves the location with none.
  EXPECT_TRUE(p->locations.front().invariant.empty());
  // The assignment label of the same edge comes after the broken guard and is kept.
  EXPECT_EQ("g = 1", p->edges.front().assignment.toString());
  EXPECT_EQ("g == 1", p->edges.back().guard.toString());
  template_t *q = model.findTemplate("Q");
  ASSERT_NE(nullptr, q);
  // Q's scope hangs under the globals, so no quantifier scope remained when Q began.
  EXPECT_TRUE(q->frame.getParent() == model.system.getGlobals().frame);
  EXPECT_EQ(2u, model.system.getProcesses().size());
}

// --- Callbacks whose operands are missing ----------------------------------------------

// Runs `call` on a fresh builder with empty stacks: it must throw
// TypeException `message` and leave `expressions` entries on the expression
// stack.
void expectUnderflow(const char *name, const std::function<void(SystemBuilder &)> &call,
                     const std::string &message, uint32_t expressions) {
  // Each call gets its own system and builder, so no earlier case leaves anything on the stacks.
  TimedAutomataSystem system;
  ErrorHandler errors;
  SystemBuilder builder(system);
  builder.setErrorHandler(&errors);
  try {
    // call must throw; reaching the next line is a failure.
    call(builder);
    ADD_FAILURE() << name << " did not throw";
  } catch (const TypeException &e) {
    EXPECT_EQ(message, e.what()) << name;
  }
  // The stack size after the throw shows whether the callback left a placeholder result.
  EXPECT_EQ(expressions, builder.getExpressions().size()) << name;
}

// Every expression callback given too few operands throws "Missing expression" and still leaves
// one expression, its result, on the stack.
TEST(SystemBuilderHostile, ExpressionCallbacksWithMissingOperands) {
  const std::string missing = "Missing expression";
  struct Case {
    const char *name;
    std::function<void(SystemBuilder &)> call;
  };
  const Case cases[] = {
      {"exprArray", [](SystemBuilder &b) { b.exprArray(); }},
      {"exprAssignment", [](SystemBuilder &b) { b.exprAssignment(ASSIGN); }},
      {"exprBinary", [](SystemBuilder &b) { b.exprBinary(PLUS); }},
      {"exprBinary with one",
       [](SystemBuilder &b) {
         // With one operand present, the binary callback still lacks the second.
         b.exprNar(1);
         b.exprBinary(PLUS);
       }},
      {"exprInlineIf", [](SystemBuilder &b) { b.exprInlineIf(); }},
      {"exprComma", [](SystemBuilder &b) { b.exprComma(); }},
      {"exprUnary", [](SystemBuilder &b) { b.exprUnary(1); }},
      {"exprPostIncrement", [](SystemBuilder &b) { b.exprPostIncrement(); }},
      {"exprPreDecrement", [](SystemBuilder &b) { b.exprPreDecrement(); }},
      {"exprDot", [](SystemBuilder &b) { b.exprDot("f"); }},
      {"exprCallEnd", [](SystemBuilder &b) { b.exprCallEnd(2); }},
      {"declInitialieserList", [](SystemBuilder &b) { b.declInitialieserList(2); }},
      {"declFieldInit", [](SystemBuilder &b) { b.declFieldInit("a"); }},
      // Counts far beyond the stack, which no parser produces.
      {"exprCallEnd huge", [](SystemBuilder &b) { b.exprCallEnd(UINT32_MAX); }},
      {"declInitialieserList huge", [](SystemBuilder &b) { b.declInitialieserList(UINT32_MAX); }},
  };
  // Each case leaves exactly one expression.
  for (const Case &c : cases)
    expectUnderflow(c.name, c.call, missing, 1);

  // The placeholder is the constant false, so the result is well formed.
  TimedAutomataSystem system;
  ErrorHandler errors;
  SystemBuilder builder(system);
  builder.setErrorHandler(&errors);
  // With both operands missing, each is replaced by the placeholder.
  EXPECT_THROW(builder.exprBinary(LT), TypeException);
  const expression_t e = builder.getExpressions().top();
  // The placeholder prints as 0, and its type is bool.
  EXPECT_EQ("0 < 0", e.toString());
  EXPECT_TRUE(e[0].getType() == type_t::BOOL);
}

// Declaration, type, template and quantifier callbacks on an empty builder: most leave the
// expression stack empty, while the quantifier ends leave their one result.
TEST(SystemBuilderHostile, DeclarationCallbacksWithMissingOperands) {
  struct Case {
    const char *name;
    std::function<void(SystemBuilder &)> call;
    const char *message;
    uint32_t expressions;
  };
  const Case cases[] = {
      {"declVar", [](SystemBuilder &b) { b.declVar("v", 0, false); }, "Missing type", 0},
      {"declVar with dimension", [](SystemBuilder &b) { b.declVar("v", 2, true); }, "Missing type",
       0},
      {"declVar without size",
       [](SystemBuilder &b) {
         // With a type present, a dimension of 1 still lacks its size expression.
         b.typeName(0, "int", 0);
         b.declVar("v", 1, false);
       },
       "Missing expression", 0},
      {"declVar without initialiser",
       [](SystemBuilder &b) {
         b.typeName(0, "int", 0);
         b.declVar("v", 0, true);
       },
       "Missing expression", 0},
      {"declVarEnd", [](SystemBuilder &b) { b.declVarEnd(); }, "Missing type", 0},
      {"declTypeDef", [](SystemBuilder &b) { b.declTypeDef("T", 0); }, "Missing type", 0},
      {"declTypeDefEnd", [](SystemBuilder &b) { b.declTypeDefEnd(); }, "Missing type", 0},
      {"declParameter", [](SystemBuilder &b) { b.declParameter("p", false, 0); }, "Missing type",
       0},
      {"declParameterEnd", [](SystemBuilder &b) { b.declParameterEnd(); }, "Missing type", 0},
      {"structField", [](SystemBuilder &b) { b.structField("a", 0); }, "Missing type", 0},
      {"structFieldEnd", [](SystemBuilder &b) { b.structFieldEnd(); }, "Missing type", 0},
      {"typeStruct", [](SystemBuilder &b) { b.typeStruct(0, 2); }, "Missing type", 0},
      {"typeName bounds", [](SystemBuilder &b) { b.typeName(0, "int", 2); }, "Missing expression",
       0},
      {"declFuncBegin", [](SystemBuilder &b) { b.declFuncBegin("f", 0); }, "Missing type", 0},
      {"procTemplateSet", [](SystemBuilder &b) { b.procTemplateSet("s"); }, "Missing type", 0},
      {"exprForAllBegin", [](SystemBuilder &b) { b.exprForAllBegin("i"); }, "Missing type", 0},
      {"exprForAllEnd", [](SystemBuilder &b) { b.exprForAllEnd("i"); }, "Missing scope", 1},
      {"exprExistsEnd", [](SystemBuilder &b) { b.exprExistsEnd("i"); }, "Missing scope", 1},
      {"instantiationEnd",
       [](SystemBuilder &b) {
         // Declares T with one parameter a, then instantiates it with one argument that was never
         // pushed.
         b.typeName(0, "int", 0);
         b.declParameter("a", false, 0);
         b.declParameterEnd();
         b.procBegin("T", 0, 1);
         b.procEnd();
         b.instantiationEnd("I", "T", 1);
       },
       "Missing expression", 0},
      {"instantiationEnd huge",
       [](SystemBuilder &b) {
         // A count far beyond the single pushed expression throws the same message.
         b.procBegin("T", 0, 0);
         b.procEnd();
         b.exprNar(1);
         b.instantiationEnd("I", "T", UINT32_MAX);
       },
       "Missing expression", 0},
      {"declProgress", [](SystemBuilder &b) { b.declProgress(true); }, "Missing expression", 0},
      {"beforeUpdate", [](SystemBuilder &b) { b.beforeUpdate(); }, "Missing expression", 0},
      {"afterUpdate", [](SystemBuilder &b) { b.afterUpdate(); }, "Missing expression", 0},
      {"procState",
       [](SystemBuilder &b) {
         // With the flag true, procState needs an expression on the stack, and none was pushed.
         b.procBegin("T", 0, 0);
         b.procState("s", true);
       },
       "Missing expression", 0},
  };
  for (const Case &c : cases)
    expectUnderflow(c.name, c.call, c.message, c.expressions);
}

// Statement, block and template-part callbacks with nothing open throw, leave the expression stack
// empty, and the builder still takes a global declaration after modelEnd.
TEST(SystemBuilderHostile, StatementCallbacksOutOfPlace) {
  struct Case {
    const char *name;
    std::function<void(SystemBuilder &)> call;
    const char *message;
  };
  const Case cases[] = {
      {"emptyStatement", [](SystemBuilder &b) { b.emptyStatement(); },
       "Statement outside of function"},
      {"exprStatement",
       [](SystemBuilder &b) {
         b.exprNar(1);
         b.exprStatement();
       },
       "Statement outside of function"},
      {"blockBegin", [](SystemBuilder &b) { b.blockBegin(); }, "Statement outside of function"},
      {"blockEnd", [](SystemBuilder &b) { b.blockEnd(); }, "Missing block"},
      {"switchStatement",
       [](SystemBuilder &b) {
         b.exprNar(1);
         b.switchStatement();
       },
       "Statement outside of function"},
      {"defaultEnd", [](SystemBuilder &b) { b.defaultEnd(); }, "Missing block"},
      {"iterationBegin",
       [](SystemBuilder &b) {
         b.typeName(0, "int", 0);
         b.iterationBegin("i");
       },
       "Statement outside of function"},
      {"iterationEnd", [](SystemBuilder &b) { b.iterationEnd("i"); }, "Missing scope"},
      {"whileEnd",
       [](SystemBuilder &b) {
         b.exprNar(1);
         b.whileEnd();
       },
       "Statement outside of function"},
      {"blockEnd closing the body",
       [](SystemBuilder &b) {
         // blockEnd right after declFuncBegin finds no block of its own to close.
         b.typeName(0, "void", 0);
         b.declFuncBegin("f", 0);
         b.blockEnd();
       },
       "Missing block"},
      {"whileEnd without body",
       [](SystemBuilder &b) {
         b.typeName(0, "void", 0);
         b.declFuncBegin("f", 0);
         b.exprNar(1);
         b.whileEnd();
       },
       "Missing statement"},
      {"ifEnd without else",
       [](SystemBuilder &b) {
         b.typeName(0, "void", 0);
         b.declFuncBegin("f", 0);
         // One statement is there for the then-branch, but ifEnd(true) needs a second for the
         // else.
         b.emptyStatement();
         b.exprNar(1);
         b.ifEnd(true);
       },
       "Missing statement"},
      {"procStateInit", [](SystemBuilder &b) { b.procStateInit("s"); }, "Location expected"},
      {"procState", [](SystemBuilder &b) { b.procState("s", false); },
       "Location or edge outside of a template"},
      {"procEdgeBegin", [](SystemBuilder &b) { b.procEdgeBegin("a", "b", true); },
       "Location or edge outside of a template"},
      {"ends without anything open",
       [](SystemBuilder &b) {
         // Ends with nothing open raise nothing; procStateCommit alone reports, and only through
         // the handler.
         b.procEnd();
         b.procEnd();
         b.procEdgeEnd("a", "b");
         b.declFuncEnd();
         b.modelEnd();
         b.procStateCommit("a");
       },
       "unreached"},
  };
  for (const Case &c : cases) {
    TimedAutomataSystem system;
    ErrorHandler errors;
    {
      SystemBuilder builder(system);
      builder.setErrorHandler(&errors);
      // The "unreached" case expects no throw, only that one report.
      if (std::string(c.message) == "unreached") {
        // Ends without anything to end are ignored; a mark reports.
        EXPECT_NO_THROW(c.call(builder)) << c.name;
        EXPECT_EQ(std::vector<std::string>{"Location expected"}, messagesOf(errors)) << c.name;
        continue;
      }
      try {
        c.call(builder);
        ADD_FAILURE() << c.name << " did not throw";
      } catch (const TypeException &e) {
        EXPECT_EQ(std::string(c.message), e.what()) << c.name;
      }
      // Whether the callback pushed or consumed, nothing is left on the stack.
      EXPECT_EQ(0u, builder.getExpressions().size()) << c.name;
      // The builder goes on: after the model's end a declaration lands in
      // the globals.
      builder.modelEnd();
      // After modelEnd, a fresh declaration must land in the globals.
      builder.typeName(0, "int", 0);
      builder.declVar("later", 0, false);
      builder.declVarEnd();
    }
    // Compares the found test against 1, which holds when later is a global.
    EXPECT_EQ(1, system.getGlobals().frame.indexOf("later") >= 0) << c.name;
  }
}

// With no error handler set, the builder throws its report instead; the name "int" is already
// taken, so procBegin reports it.
TEST(SystemBuilderHostile, WithoutAnErrorHandlerReportsAreThrown) {
  TimedAutomataSystem system;
  SystemBuilder builder(system);
  try {
    builder.procBegin("int", 0, 0);
    ADD_FAILURE() << "no exception";
  } catch (const TypeException &e) {
    EXPECT_STREQ("Identifier defined multiple times", e.what());
  }
}

// Each of 200 runs makes 60 calls picked from the list, catching only TypeException; any other
// exception or crash fails the test.
TEST(SystemBuilderHostile, RandomCallbackSoupNeverCrashes) {
  // Every callback in many orders over a small model: only diagnostics and
  // TypeExceptions may come out.
  using Call = std::function<void(SystemBuilder &)>;
  const std::vector<Call> calls = {
      [](SystemBuilder &b) { b.typeName(0, "int", 0); },
      [](SystemBuilder &b) { b.typeName(1, "int", 0); },
      [](SystemBuilder &b) { b.typeName(0, "scalar", 1); },
      [](SystemBuilder &b) { b.exprNar(2); },
      [](SystemBuilder &b) { b.exprId("x"); },
      [](SystemBuilder &b) { b.exprTrue(); },
      [](SystemBuilder &b) { b.exprBinary(PLUS); },
      [](SystemBuilder &b) { b.exprCallBegin(); },
      [](SystemBuilder &b) { b.exprCallEnd(1); },
      [](SystemBuilder &b) { b.exprDot("a"); },
      [](SystemBuilder &b) { b.exprForAllBegin("i"); },
      [](SystemBuilder &b) { b.exprForAllEnd("i"); },
      [](SystemBuilder &b) { b.structField("a", 0); },
      [](SystemBuilder &b) { b.structFieldEnd(); },
      [](SystemBuilder &b) { b.typeStruct(0, 1); },
      [](SystemBuilder &b) { b.declVar("x", 0, false); },
      [](SystemBuilder &b) { b.declVar("y", 1, true); },
      [](SystemBuilder &b) { b.declVarEnd(); },
      [](SystemBuilder &b) { b.declTypeDef("T", 0); },
      [](SystemBuilder &b) { b.declFieldInit("f"); },
      [](SystemBuilder &b) { b.declInitialieserList(2); },
      [](SystemBuilder &b) { b.declParameter("p", true, 1); },
      [](SystemBuilder &b) { b.declParameterEnd(); },
      [](SystemBuilder &b) { b.declFuncBegin("f", 0); },
      [](SystemBuilder &b) { b.declFuncEnd(); },
      [](SystemBuilder &b) { b.blockBegin(); },
      [](SystemBuilder &b) { b.blockEnd(); },
      [](SystemBuilder &b) { b.emptyStatement(); },
      [](SystemBuilder &b) { b.exprStatement(); },
      [](SystemBuilder &b) { b.forEnd(); },
      [](SystemBuilder &b) { b.iterationBegin("k"); },
      [](SystemBuilder &b) { b.iterationEnd("k"); },
      [](SystemBuilder &b) { b.whileEnd(); },
      [](SystemBuilder &b) { b.doWhileEnd(); },
      [](SystemBuilder &b) { b.ifEnd(true); },
      [](SystemBuilder &b) { b.switchStatement(); },
      [](SystemBuilder &b) { b.caseBegin(); },
      [](SystemBuilder &b) { b.caseEnd(); },
      [](SystemBuilder &b) { b.returnStatement(true); },
      [](SystemBuilder &b) { b.procTemplateSet("s"); },
      [](SystemBuilder &b) { b.procBegin("P", 0, 0); },
      [](SystemBuilder &b) { b.procEnd(); },
      [](SystemBuilder &b) { b.procState("l", true); },
      [](SystemBuilder &b) { b.procState("m", false); },
      [](SystemBuilder &b) { b.procStateCommit("l"); },
      [](SystemBuilder &b) { b.procStateInit("l"); },
      [](SystemBuilder &b) { b.procEdgeBegin("l", "m", true); },
      [](SystemBuilder &b) { b.procEdgeEnd("l", "m"); },
      [](SystemBuilder &b) { b.procSelect("e"); },
      [](SystemBuilder &b) { b.procGuard(); },
      [](SystemBuilder &b) { b.procSync(1); },
      [](SystemBuilder &b) { b.procUpdate(); },
      [](SystemBuilder &b) { b.instantiationEnd("I", "P", 1); },
      [](SystemBuilder &b) { b.process("P"); },
      [](SystemBuilder &b) { b.declProgress(true); },
      [](SystemBuilder &b) { b.beforeUpdate(); },
      [](SystemBuilder &b) { b.modelEnd(); },
  };
  // A fixed seed makes every run of the test replay the same call sequences.
  uint32_t seed = 12345;
  for (int run = 0; run < 200; ++run) {
    TimedAutomataSystem system;
    ErrorHandler errors;
    {
      SystemBuilder builder(system);
      builder.setErrorHandler(&errors);
      for (int step = 0; step < 60; ++step) {
        seed = seed * 1103515245u + 12345u;
        // The lowest eight bits of the seed are dropped, and the rest, modulo the number of calls,
        // picks the next call.
        const Call &call = calls[(seed >> 8) % calls.size()];
        try {
          call(builder);
        } catch (const TypeException &) {
        }
      }
      // Whatever was left open, the end of the model closes it: only the
      // global scope is left, and a declaration lands there.
      builder.modelEnd();
      builder.typeName(0, "int", 0);
      builder.declVar("final", 0, false);
      builder.declVarEnd();
    }
    // final is in the globals after each run.
    ASSERT_NE(-1, system.getGlobals().frame.indexOf("final")) << "run " << run;
    // Each template's scope hangs directly under the globals.
    for (const template_t &t : system.getTemplates())
      ASSERT_TRUE(t.frame.getParent() == system.getGlobals().frame) << "run " << run;
    // Each function, however unfinished, has a body.
    for (const function_t &f : system.getGlobals().functions)
      ASSERT_NE(nullptr, f.body) << "run " << run;
  }
}

} // namespace
