// The parsed system built by direct calls: its frames, numbering, duplicate
// handling and the order of its walk.

#include "frontend/system.h"

#include "frontend/expression_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ZOLT;
using namespace ZOLT::Constants;
using namespace ZOLT::testing;

// Lists the frame's symbol names in index order.
std::vector<std::string> names(const frame_t &frame) {
  std::vector<std::string> out;
  for (int32_t k = 0; k < frame.getSize(); ++k)
    out.push_back(frame[k].getName());
  return out;
}

// Logs each visit; optionally refuses to descend into templates, or adds a
// global variable while the walk is on.
class RecordingVisitor : public SystemVisitor {
public:
  std::vector<std::string> log;
  // Returned from visitTemplateBefore: false makes the walk skip that template's contents and its
  // visitTemplateAfter.
  bool descend = true;
  // One-shot: the pointer is cleared before addVariable, so the first variable visit adds "late"
  // once and the later visit of "late" adds nothing.
  TimedAutomataSystem *addDuringWalk = nullptr;

  void visitSystemBefore(TimedAutomataSystem &) override { log.push_back("before"); }
  void visitSystemAfter(TimedAutomataSystem &) override { log.push_back("after"); }
  void visitVariable(variable_t &v) override {
    log.push_back("variable " + v.symbol.getName());
    if (addDuringWalk) {
      TimedAutomataSystem *system = addDuringWalk;
      addDuringWalk = nullptr;
      system->addVariable(system->getGlobals(), type_t::INT, "late", expression_t());
    }
  }
  bool visitTemplateBefore(template_t &t) override {
    log.push_back("template " + t.symbol.getName());
    return descend;
  }
  void visitTemplateAfter(template_t &t) override { log.push_back("end " + t.symbol.getName()); }
  void visitLocation(location_t &l) override { log.push_back("location " + l.symbol.getName()); }
  void visitEdge(edge_t &e) override { log.push_back("edge " + std::to_string(e.number)); }
  void visitInstance(instance_t &i) override { log.push_back("instance " + i.symbol.getName()); }
  void visitProcess(instance_t &p) override { log.push_back("process " + p.symbol.getName()); }
  void visitFunction(function_t &f) override { log.push_back("function " + f.symbol.getName()); }
  void visitProgressMeasure(progress_t &) override { log.push_back("progress"); }
};

// A fresh system already holds six type-name symbols, with no data, and the reference clock
// "t(0)". Only the clock is a variable, and its symbol's data points at its variable record.
TEST(ParsedSystem, NewSystemHasTheTypeNamesAndTheReferenceClock) {
  TimedAutomataSystem system;
  const frame_t &globals = system.getGlobals().frame;
  EXPECT_EQ((std::vector<std::string>{"bool", "int", "chan", "clock", "void", "scalar", "t(0)"}),
            names(globals));
  EXPECT_FALSE(globals.hasParent());
  const type_t named[] = {type_t::BOOL,  type_t::INT,  type_t::CHANNEL,
                          type_t::CLOCK, type_t::VOID, type_t::SCALAR};
  // The first six global symbols are TYPENAME types whose sub-type is the named built-in, in the
  // order of the array above.
  for (int32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(type_t::TYPENAME, globals[k].getType().getBase());
    EXPECT_EQ(named[k], globals[k].getType().getSub());
    EXPECT_EQ(nullptr, globals[k].getData());
  }
  ASSERT_EQ(1u, system.getGlobals().variables.size());
  const variable_t &clock = system.getGlobals().variables.front();
  EXPECT_EQ("t(0)", clock.symbol.getName());
  EXPECT_EQ(type_t::CLOCK, clock.symbol.getType());
  EXPECT_TRUE(clock.initialiser.empty());
  // globals[6] is the clock, after the six type names.
  EXPECT_EQ(&clock, globals[6].getData());
  EXPECT_TRUE(system.getConstants().empty());
  EXPECT_TRUE(system.getTemplates().empty());
  EXPECT_TRUE(system.getProcesses().empty());
  EXPECT_TRUE(system.getBeforeUpdate().empty());
  EXPECT_TRUE(system.getAfterUpdate().empty());

  RecordingVisitor v;
  system.accept(v);
  // With nothing added, the walk visits only the reference clock between before and after, because
  // type names are not visited as variables.
  EXPECT_EQ((std::vector<std::string>{"before", "variable t(0)", "after"}), v.log);
}

// The template symbol's type carries the parameters. Its frame puts set symbols before parameters
// and has the global frame as parent. Locations and edges are numbered from 0 per template.
TEST(ParsedSystem, TemplatesLocationsEdgesAndTheirNumbers) {
  TimedAutomataSystem system;
  frame_t sets = frame_t::createFrame();
  symbol_t setSymbol = sets.addSymbol("k", type_t::createScalarSet(num(0), num(1)));
  frame_t parameters = frame_t::createFrame();
  symbol_t parameter = parameters.addSymbol("n", type_t::INT);

  template_t &first = system.addTemplate("A", sets, parameters);
  template_t &second = system.addTemplate("B", frame_t::createFrame(), frame_t::createFrame());
  EXPECT_EQ(0, first.number);
  EXPECT_EQ(1, second.number);
  EXPECT_EQ(type_t::TEMPLATE, first.symbol.getType().getBase());
  EXPECT_EQ(parameters, first.symbol.getType().getParameters());
  EXPECT_EQ(&first, first.symbol.getData());
  EXPECT_EQ(sets, first.templateSets);
  EXPECT_EQ(parameters, first.parameters);
  EXPECT_EQ(system.getGlobals().frame, first.frame.getParent());
  EXPECT_EQ((std::vector<std::string>{"k", "n"}), names(first.frame))
      << "template sets before parameters";
  EXPECT_EQ(setSymbol, first.frame[0]);
  EXPECT_EQ(parameter, first.frame[1]);
  // The set symbol is shared with the template frame but still reports the sets frame as its
  // owner.
  EXPECT_EQ(sets, setSymbol.getFrame()) << "shared symbols keep their owner";

  location_t &l0 = system.addLocation(first, "idle", expression_t());
  location_t &l1 = system.addLocation(first, "busy", num(1));
  EXPECT_EQ(0, l0.number);
  EXPECT_EQ(1, l1.number);
  EXPECT_EQ(type_t::LOCATION, l0.symbol.getType());
  EXPECT_EQ(&l1, l1.symbol.getData());
  EXPECT_EQ(1, l1.invariant.getValue());
  EXPECT_TRUE(l0.rate.empty());
  EXPECT_EQ(first.frame, l0.symbol.getFrame());

  // addEdge takes location symbols and resolves them to the location records held by the template.
  edge_t &e0 = system.addEdge(first, l0.symbol, l1.symbol, true);
  edge_t &e1 = system.addEdge(first, l1.symbol, l0.symbol, false);
  EXPECT_EQ(0, e0.number);
  EXPECT_EQ(1, e1.number);
  EXPECT_EQ(&l0, e0.source);
  EXPECT_EQ(&l1, e0.target);
  EXPECT_TRUE(e0.controllable);
  EXPECT_FALSE(e1.controllable);
  EXPECT_TRUE(e0.guard.empty());
  EXPECT_TRUE(e0.assignment.empty());
  EXPECT_TRUE(e0.sync.empty());
  EXPECT_TRUE(e0.select.empty());
  // Records stay where they are while others are added.
  for (int k = 0; k < 50; ++k)
    system.addLocation(second, "l" + std::to_string(k), expression_t());
  // After fifty more locations are added, e0 still points at l0 and the records have not moved.
  // Those locations are numbered 0 to 49 in the second template.
  EXPECT_EQ(&l0, e0.source);
  EXPECT_EQ(49, second.locations.back().number);
  // Edge numbers restart per template, so B's first edge is 0 although A already has two.
  EXPECT_EQ(
      0,
      system.addEdge(second, second.locations.front().symbol, second.locations.back().symbol, true)
          .number);
}

// A global named "shared" does not conflict with a location of that name. The second "s" is first
// added, with number 2 and invariant 3, and only then reported by exception.
TEST(ParsedSystem, DuplicateLocationIsAddedAndThenReported) {
  TimedAutomataSystem system;
  system.addVariable(system.getGlobals(), type_t::INT, "shared", expression_t());
  template_t &t = system.addTemplate("P", frame_t::createFrame(), frame_t::createFrame());
  system.addLocation(t, "shared", expression_t()); // only the template's own frame counts
  system.addLocation(t, "s", expression_t());
  try {
    system.addLocation(t, "s", num(3));
    FAIL() << "no exception";
  } catch (const TypeException &e) {
    EXPECT_STREQ("Duplicate definition of s", e.what());
  }
  ASSERT_EQ(3u, t.locations.size());
  EXPECT_EQ(2, t.locations.back().number);
  EXPECT_EQ(3, t.locations.back().invariant.getValue());
  // The frame holds shared, s, s at indexes 0, 1, 2, so the lookup gives 2.
  EXPECT_EQ(2, t.frame.indexOf("s")) << "the name now finds the second location";
}

// A duplicate variable is kept with its new type but without its initialiser, and then throws. The
// list holds t(0), N, x and x, so four in all.
TEST(ParsedSystem, VariablesDuplicatesAndConstants) {
  TimedAutomataSystem system;
  declarations_t &globals = system.getGlobals();
  const type_t constInt = type_t::INT.setPrefix(true, prefix::CONSTANT);
  variable_t &n = system.addVariable(globals, constInt, "N", num(4));
  variable_t &x = system.addVariable(globals, type_t::INT, "x", num(1));
  EXPECT_EQ(&n, n.symbol.getData());
  EXPECT_EQ(4, n.initialiser.getValue());
  EXPECT_EQ(1, x.initialiser.getValue());

  try {
    system.addVariable(globals, type_t::BOOL, "x", num(7));
    FAIL() << "no exception";
  } catch (const TypeException &e) {
    EXPECT_STREQ("Duplicate definition of identifier x", e.what());
  }
  ASSERT_EQ(4u, globals.variables.size());
  EXPECT_TRUE(globals.variables.back().initialiser.empty()) << "kept, without initialiser";
  EXPECT_EQ(type_t::BOOL, globals.variables.back().symbol.getType());

  try {
    // A duplicate constant also throws; the set check below shows it never joins the constants.
    system.addVariable(globals, constInt, "N", num(5));
    FAIL() << "no exception";
  } catch (const TypeException &) {
  }

  template_t &t = system.addTemplate("P", frame_t::createFrame(), frame_t::createFrame());
  variable_t &local = system.addVariable(t, constInt, "M", num(2));
  // A template variable may reuse a global name, since only the template frame is checked.
  system.addVariable(t, type_t::INT, "x", expression_t()); // shadows the global: no error

  function_t *fn = nullptr;
  EXPECT_TRUE(t.addFunction(type_t::createFunction(frame_t::createFrame(), type_t::VOID), "f", fn));
  frame_t block = frame_t::createFrame(t.frame);
  // A variable in a function block is held by the function and owned by the block frame, and the
  // second K in the same block throws.
  variable_t &inFunction = system.addVariable(*fn, block, constInt, "K", num(9));
  EXPECT_EQ(block, inFunction.symbol.getFrame());
  EXPECT_EQ(1u, fn->variables.size());
  EXPECT_THROW(system.addVariable(*fn, block, type_t::INT, "K", expression_t()), TypeException);

  // Constants are gathered from global and template declarations: N and M here. K, declared in a
  // function, is not among them.
  EXPECT_EQ((std::set<symbol_t>{n.symbol, local.symbol}), system.getConstants())
      << "global and template constants only; the duplicate N never got in";
  auto &valuation = system.getConstantValuation();
  ASSERT_EQ(2u, valuation.size());
  EXPECT_EQ(4, valuation[n.symbol].getValue());
  EXPECT_EQ(2, valuation[local.symbol].getValue());
  // The valuation maps each constant to its initialiser, so N gives 4 and M gives 2, and it has no
  // entry for K.
  EXPECT_EQ(0u, valuation.count(inFunction.symbol));
}

// addFunction returns false for a duplicate name, including a built-in type name such as "int",
// but still appends and hands back a new record. That makes three functions.
TEST(ParsedSystem, FunctionsAreAddedEvenWhenDuplicate) {
  TimedAutomataSystem system;
  declarations_t &globals = system.getGlobals();
  const type_t type = type_t::createFunction(frame_t::createFrame(), type_t::INT);
  function_t *first = nullptr;
  function_t *second = nullptr;
  EXPECT_TRUE(globals.addFunction(type, "f", first));
  EXPECT_FALSE(globals.addFunction(type, "f", second));
  EXPECT_FALSE(globals.addFunction(type, "int", second)) << "a type name is declared here too";
  ASSERT_TRUE(first && second && first != second);
  EXPECT_EQ(3u, globals.functions.size());
  EXPECT_EQ(first, first->symbol.getData());
  EXPECT_EQ(type, first->symbol.getType());
  // A new function has no body until the caller sets one.
  EXPECT_EQ(nullptr, first->body);
  first->body = new BlockStatement(frame_t::createFrame(globals.frame)); // freed with the system
  first->body->push(new ReturnStatement(num(1)));
}

// addInstance records the instance with INSTANCE type before any arguments are set. The arguments
// map is filled by the caller.
TEST(ParsedSystem, ProcessesFromTemplatesAndInstances) {
  TimedAutomataSystem system;
  frame_t parameters = frame_t::createFrame();
  symbol_t n = parameters.addSymbol("n", type_t::INT);
  template_t &withParameters = system.addTemplate("P", frame_t::createFrame(), parameters);
  template_t &plain = system.addTemplate("Q", frame_t::createFrame(), frame_t::createFrame());
  instance_t &instance = system.addInstance("I", &withParameters);
  instance.arguments[n] = num(3);
  EXPECT_EQ(type_t::INSTANCE, instance.symbol.getType());
  EXPECT_EQ(&instance, instance.symbol.getData());
  EXPECT_EQ(1u, system.getInstances().size());

  symbol_t p = withParameters.symbol;
  try {
    // A template with parameters cannot become a process directly; it must go through an instance.
    system.addProcess(p);
    FAIL() << "no exception";
  } catch (const TypeException &e) {
    EXPECT_STREQ("Invalid use of parameterised template: P", e.what());
  }
  symbol_t x = system.addVariable(system.getGlobals(), type_t::INT, "x", expression_t()).symbol;
  try {
    system.addProcess(x);
    FAIL() << "no exception";
  } catch (const TypeException &e) {
    EXPECT_STREQ("Not a template: x", e.what());
  }
  EXPECT_TRUE(system.getProcesses().empty()) << "failures add nothing";
  // A failed call throws before touching its symbol argument, so p still equals the template
  // symbol.
  EXPECT_EQ(withParameters.symbol, p) << "the caller's handle is left alone on failure";

  symbol_t q = plain.symbol;
  // Success replaces the caller's symbol with a new process symbol of the same name. Its type is
  // PROCESS over the template frame and its data is the new instance record.
  instance_t &fromTemplate = system.addProcess(q);
  EXPECT_EQ(0, fromTemplate.number);
  EXPECT_EQ(&plain, fromTemplate.templ);
  EXPECT_TRUE(fromTemplate.arguments.empty());
  EXPECT_NE(plain.symbol, q) << "replaced by the process symbol";
  EXPECT_EQ(fromTemplate.symbol, q);
  EXPECT_EQ("Q", q.getName());
  EXPECT_EQ(&fromTemplate, q.getData());
  EXPECT_EQ(type_t::PROCESS, q.getType().getBase());
  EXPECT_EQ(plain.frame, q.getType().getFrame());

  symbol_t i = instance.symbol;
  // A process made from an instance takes the instance's template and its argument map, and is
  // numbered after Q as 1.
  instance_t &fromInstance = system.addProcess(i);
  EXPECT_EQ(1, fromInstance.number);
  EXPECT_EQ(&withParameters, fromInstance.templ);
  ASSERT_EQ(1u, fromInstance.arguments.size());
  EXPECT_EQ(3, fromInstance.arguments[n].getValue());
  // Both names stay in the global frame; the process symbol is found by name.
  symbol_t found;
  ASSERT_TRUE(system.getGlobals().frame.resolve("I", found));
  EXPECT_EQ(fromInstance.symbol, found);
  EXPECT_EQ(2u, system.getProcesses().size());
}

// Each template set wraps the process type in one array level, in set order. With sets i (scalar
// 0..1) and j (int 0..2), the type is array over i's type, of array over j's type, of process.
TEST(ParsedSystem, ProcessOfATemplateWithTemplateSetsIsAnArrayPerSet) {
  TimedAutomataSystem system;
  frame_t sets = frame_t::createFrame();
  const type_t a = type_t::createScalarSet(num(0), num(1));
  const type_t b = type_t::createInteger(num(0), num(2));
  sets.addSymbol("i", a);
  sets.addSymbol("j", b);
  template_t &t = system.addTemplate("T", sets, frame_t::createFrame());
  symbol_t s = t.symbol;
  system.addProcess(s);
  const type_t type = s.getType();
  ASSERT_EQ(type_t::ARRAY, type.getBase());
  EXPECT_EQ(a, type.getArraySize());
  ASSERT_EQ(type_t::ARRAY, type.getSub().getBase());
  EXPECT_EQ(b, type.getSub().getArraySize());
  EXPECT_EQ(type_t::PROCESS, type.getSub().getSub().getBase());
}

// Builds each kind of entry so the visit order can be checked. The records array, the clock matrix
// and the scalar are visited as plain variables, while the type name T, which has data, and both
// progress measures do not appear in the expected log.
TEST(ParsedSystem, WalkOrder) {
  TimedAutomataSystem system;
  declarations_t &globals = system.getGlobals();
  system.addVariable(globals, type_t::CHANNEL.setPrefix(true, prefix::URGENT), "c", expression_t());
  frame_t fields = frame_t::createFrame();
  fields.addSymbol("f", type_t::INT);
  const type_t record = type_t::createRecord(fields);
  const type_t threeOf = type_t::createInteger(num(0), num(2));
  system.addVariable(globals, type_t::createArray(threeOf, record), "records", expression_t());
  system.addVariable(globals,
                     type_t::createArray(threeOf, type_t::createArray(threeOf, type_t::CLOCK)),
                     "clocks", expression_t());
  system.addVariable(globals, type_t::createScalarSet(num(0), num(1)), "sc", expression_t());
  system.addVariable(globals, type_t::BOOL, "flag", expression_t());
  globals.frame.addSymbol("T", type_t::createTypeName(type_t::INT),
                          &globals); // a type name with data
  function_t *g = nullptr;
  globals.addFunction(type_t::createFunction(frame_t::createFrame(), type_t::VOID), "g", g);
  system.addProgressMeasure(globals, expression_t(), num(1));

  frame_t parameters = frame_t::createFrame();
  parameters.addSymbol("n", type_t::INT);
  template_t &a = system.addTemplate("A", frame_t::createFrame(), parameters);
  location_t &s0 = system.addLocation(a, "s0", expression_t());
  system.addVariable(a, type_t::INT, "local", expression_t());
  location_t &s1 = system.addLocation(a, "s1", expression_t());
  function_t *h = nullptr;
  a.addFunction(type_t::createFunction(frame_t::createFrame(), type_t::VOID), "h", h);
  system.addEdge(a, s0.symbol, s1.symbol, true);
  system.addEdge(a, s1.symbol, s0.symbol, true);
  system.addProgressMeasure(a, num(1), num(2));
  // A location marked urgent keeps its base.
  s1.symbol.setType(s1.symbol.getType().setPrefix(true, prefix::URGENT));

  frame_t sets = frame_t::createFrame();
  sets.addSymbol("k", type_t::createScalarSet(num(0), num(1)));
  template_t &b = system.addTemplate("B", sets, frame_t::createFrame());
  system.addLocation(b, "only", expression_t());

  system.addInstance("I", &a);
  symbol_t bp = b.symbol;
  system.addProcess(bp);
  system.setBeforeUpdate(num(1));
  system.setAfterUpdate(num(2));

  RecordingVisitor v;
  system.accept(v);
  // Globals come first in addition order, then global functions. Each template lists its locations
  // and variables as added (s0, local, s1), then functions, then edges, then its end. Instances
  // follow, then processes.
  const std::vector<std::string> expected = {
      "before",          "variable t(0)", "variable c",     "variable records",
      "variable clocks", "variable sc",   "variable flag",  "function g",
      "template A",      "location s0",   "variable local", "location s1",
      "function h",      "edge 0",        "edge 1",         "end A",
      "template B",      "location only", "end B",          "instance I",
      "process B",       "after"};
  EXPECT_EQ(expected, v.log);

  RecordingVisitor skipping;
  // With descend false each template is still announced, but its contents and its "end" entry are
  // skipped.
  skipping.descend = false;
  system.accept(skipping);
  const std::vector<std::string> skipped = {
      "before",      "variable t(0)", "variable c", "variable records", "variable clocks",
      "variable sc", "variable flag", "function g", "template A",       "template B",
      "instance I",  "process B",     "after"};
  EXPECT_EQ(skipped, skipping.log);

  // The update setters store the expressions that the getters return.
  EXPECT_EQ(1, system.getBeforeUpdate().getValue());
  EXPECT_EQ(2, system.getAfterUpdate().getValue());
  EXPECT_EQ(1u, globals.progress.size());
  EXPECT_TRUE(globals.progress.front().guard.empty());
  EXPECT_EQ(1u, a.progress.size());
  EXPECT_EQ(2, a.progress.front().measure.getValue());
}

// A variable added to the globals during the walk is visited in the same walk, right after the
// variable that added it.
TEST(ParsedSystem, SymbolsAddedDuringTheWalkAreVisited) {
  TimedAutomataSystem system;
  RecordingVisitor v;
  v.addDuringWalk = &system;
  system.accept(v);
  EXPECT_EQ((std::vector<std::string>{"before", "variable t(0)", "variable late", "after"}), v.log);
}

} // namespace
