// Verdicts of every query kind through the server, as a client gets them:
// the example models with the verdicts their query files record, and a few
// fixture models of edge cases, over every representation and search order;
// then again with traces, each trace followed step by step through
// "getTransitions" and its last state checked against the verdict.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "checker/model_checker.h"
#include "checker/property_builder.h"
#include "model/global_state.h"
#include "model/region.h"
#include "model/tctl_expression.h"
#include "server/protocol_client.h"
#include "server/server_fixture.h"
#include "server/state.h"
#include "server/state_text.h"

#ifndef ZARVIK_EXAMPLES_DIR
#error "the build must define ZARVIK_EXAMPLES_DIR"
#endif

namespace {

using servertest::command;
using servertest::ListedTrace;
using servertest::ListedTransition;

struct Query {
  bool holds;
  std::string text;
};

struct Model {
  std::string name;
  std::string xml;
  std::vector<Query> queries;
};

std::string readFile(const std::string &path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// An example and its query file: lines "T query" or "F query", "#" comments.
Model example(const std::string &name) {
  Model model{name, readFile(std::string(ZARVIK_EXAMPLES_DIR) + "/" + name + ".xml"), {}};
  std::istringstream lines(readFile(std::string(ZARVIK_EXAMPLES_DIR) + "/" + name + ".queries"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    EXPECT_TRUE(line.size() > 2 && (line[0] == 'T' || line[0] == 'F') && line[1] == ' ') << line;
    model.queries.push_back({line[0] == 'T', line.substr(2)});
  }
  EXPECT_FALSE(model.queries.empty()) << name;
  return model;
}

/// A model given by its declarations alone (processes declared inline).
std::string declarationsOnly(const std::string &declarations, const std::string &system) {
  std::string escaped;
  for (char c : declarations) {
    if (c == '<')
      escaped += "&lt;";
    else if (c == '>')
      escaped += "&gt;";
    else if (c == '&')
      escaped += "&amp;";
    else
      escaped += c;
  }
  return "<nta><declaration>" + escaped + "</declaration><system>" + system + "</system></nta>\n";
}

/// Edge cases of the liveness kinds and of the deadlock atom.
std::vector<Model> fixtureModels() {
  return {
      // A is left only once x > 1 and B has no way out; nothing bounds the
      // time in A.
      {"unbounded",
       declarationsOnly("clock x;\nprocess P() {\nstate A, B;\ninit A;\n"
                        "trans A -> B { guard x > 1; };\n}",
                        "system P;"),
       {{true, "E[] P.A"},
        {false, "A<> P.B"},
        {true, "E<> deadlock"},
        {false, "E<> P.A && deadlock"},
        {true, "A[] P.A imply not deadlock"},
        {false, "P.A --> P.B"},
        {true, "P.B --> P.B"}}},
      // C is committed and must be left at once, while x <= 2; beyond that
      // it is stuck. U is urgent and loops back with a reset.
      {"committed",
       declarationsOnly("clock x;\nint[0,5] n;\nprocess P() {\nstate C, U, E;\ncommit C;\n"
                        "urgent U;\ninit C;\n"
                        "trans C -> U { guard x <= 2; assign n = 1; }, U -> U { guard n < 5; "
                        "assign n = n + 1; }, U -> E { guard n == 5; };\n}",
                        "system P;"),
       {{true, "E<> P.E"},
        {true, "A[] P.U imply x == 0"},
        {false, "E<> P.U && x > 0"},
        {true, "A<> P.E"},
        {true, "E[] P.C || n >= 1"},
        {false, "E[] P.C || P.U"},
        {true, "P.U --> P.E"},
        {true, "E<> deadlock"}}},
      // A self-loop with a reset whose zone covers the start.
      {"self loop",
       declarationsOnly("clock x;\nprocess P() {\nstate L0 { x <= 3 };\ninit L0;\n"
                        "trans L0 -> L0 { guard x >= 1; assign x = 0; };\n}",
                        "system P;"),
       {{true, "E[] P.L0"}, {false, "E[] x < 1"}, {true, "A<> x >= 1"}, {false, "E<> deadlock"}}},
  };
}

std::vector<Model> allModels() {
  std::vector<Model> models;
  for (const char *name : {"timer", "mutex", "handshake", "light"})
    models.push_back(example(name));
  for (Model &model : fixtureModels())
    models.push_back(model);
  return models;
}

enum class Kind { kReachable, kAlways, kPersistent, kInevitable, kLeadsTo };

Kind kindOf(const std::string &query) {
  if (query.rfind("E<>", 0) == 0)
    return Kind::kReachable;
  if (query.rfind("A[]", 0) == 0)
    return Kind::kAlways;
  if (query.rfind("E[]", 0) == 0)
    return Kind::kPersistent;
  if (query.rfind("A<>", 0) == 0)
    return Kind::kInevitable;
  EXPECT_NE(query.find("-->"), std::string::npos) << query;
  return Kind::kLeadsTo;
}

bool isUniversal(Kind kind) {
  return kind == Kind::kAlways || kind == Kind::kInevitable || kind == Kind::kLeadsTo;
}

bool isLiveness(Kind kind) { return kind != Kind::kReachable && kind != Kind::kAlways; }

/// Whether the exact search finds what it looks for: a witness for the
/// existential kinds, a counter-example for the universal ones.
bool exactFind(const Query &query) {
  return isUniversal(kindOf(query.text)) ? !query.holds : query.holds;
}

/// Whether `verdict` is right for the representation: an under-approximation
/// (bit-state hashing) that finds nothing proves nothing, and neither does
/// an over-approximation (convex hulls) that finds something; either may
/// also miss or add states of its own.
bool verdictFits(const Query &query, int representation, const std::string &verdict) {
  const std::string exact = query.holds ? "T" : "F";
  if (representation == 2)
    return exactFind(query) ? verdict == exact || verdict == "M" : verdict == "M";
  if (representation == 3)
    return exactFind(query) ? verdict == "M" : verdict == exact || verdict == "M";
  return verdict == exact;
}

std::string options(int representation, int order, int trace) {
  return "representation " + std::to_string(representation) + "\norder " + std::to_string(order) +
         "\ntrace " + std::to_string(trace) + "\n.\n";
}

/// Whether some part of the state `text` meets the operand of "E<> operand"
/// (negated when asked), evaluated by the current model checker.
bool meets(const std::string &text, const std::string &operand, bool negated) {
  base::Handle<checker::PropertyBuilder> builder = currentModelChecker->newPropertyBuilder();
  builder->parse(("E<> " + operand + "\n").c_str());
  if (builder->hasErrors() || builder->getProperties().size() != 1) {
    ADD_FAILURE() << operand;
    return false;
  }
  model::TCTLExpressionHandle property = builder->getProperties().front().property;
  if (negated)
    property = property->negate();
  std::istringstream in(text);
  model::StateList states{readState(in, *currentModelChecker)};
  property->restrictStates(states);
  const bool any = !states.empty();
  for (model::GlobalState *state : states)
    state->release();
  return any;
}

/// Whether the zones of two state texts intersect.
bool zonesIntersect(const std::string &a, const std::string &b) {
  std::istringstream inA(a), inB(b);
  model::GlobalState *first = readState(inA, *currentModelChecker);
  model::GlobalState *second = readState(inB, *currentModelChecker);
  const bool meet = first->zone->intersect(*second->zone);
  first->release();
  second->release();
  return meet;
}

/// Whether the state of `text` is stuck: a deadlocked part, or no upper
/// bound on any clock and nowhere to go (it can wait for ever).
bool endsWithoutLoop(const std::string &text) {
  const std::vector<ListedTransition> listed =
      servertest::parseTransitions(command("getTransitions", text));
  for (const ListedTransition &t : listed)
    if (t.edges.empty())
      return true;
  std::istringstream in(text);
  model::GlobalState *state = readState(in, *currentModelChecker);
  const bool unbounded = state->isUnbounded();
  state->release();
  return unbounded;
}

/// Follows `trace` as a client: each step must be one of the transitions
/// "getTransitions" lists for the state before it, with the same target;
/// the last state must show the verdict.
void followTrace(const Query &query, const ListedTrace &trace, const std::string &context) {
  SCOPED_TRACE(context);
  ASSERT_GE(trace.length, 0);
  ASSERT_EQ(trace.states.size(), static_cast<size_t>(trace.length) + 1);
  // The first state is the initial state, delayed as the simulator gives it.
  EXPECT_EQ("ok\n" + trace.states.front(), command("getInitialState"));
  for (int k = 0; k < trace.length; ++k) {
    const std::vector<ListedTransition> listed =
        servertest::parseTransitions(command("getTransitions", trace.states[k]));
    bool found = false;
    for (const ListedTransition &t : listed)
      found = found || (t.edges == trace.edges[k] && t.target == trace.states[k + 1]);
    EXPECT_TRUE(found) << "step " << k + 1 << " is not among the transitions of\n"
                       << trace.states[k];
  }

  const Kind kind = kindOf(query.text);
  const std::string &last = trace.states.back();
  std::string operand = query.text.substr(4);
  switch (kind) {
  case Kind::kReachable:
  case Kind::kPersistent:
    EXPECT_TRUE(meets(last, operand, false)) << last;
    break;
  case Kind::kAlways:
  case Kind::kInevitable:
    EXPECT_TRUE(meets(last, operand, true)) << last;
    break;
  case Kind::kLeadsTo: {
    const std::string::size_type arrow = query.text.find("-->");
    const std::string premise = query.text.substr(0, arrow);
    operand = query.text.substr(arrow + 3);
    bool passesPremise = false;
    for (const std::string &state : trace.states)
      passesPremise =
          passesPremise || (meets(state, premise, false) && meets(state, operand, true));
    EXPECT_TRUE(passesPremise) << "no state meets the premise and not the conclusion";
    EXPECT_TRUE(meets(last, operand, true)) << last;
    break;
  }
  }
  if (!isLiveness(kind)) {
    EXPECT_EQ(trace.loop, 0);
    return;
  }
  if (trace.loop > 0) {
    // The loop closes: its last state is where it began, up to the zone.
    const std::string &start = trace.states[static_cast<size_t>(trace.length - trace.loop)];
    EXPECT_EQ(servertest::locationsOf(last), servertest::locationsOf(start));
    EXPECT_EQ(servertest::valuesOf(last), servertest::valuesOf(start));
    EXPECT_TRUE(zonesIntersect(last, start)) << last << start;
  } else {
    EXPECT_TRUE(endsWithoutLoop(last)) << "the path ends in a state that goes on\n" << last;
  }
}

class VerdictTable : public servertest::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    // The bit-state table of 2^27 bits costs more time to clear than these
    // models take to explore; a smaller one answers the same here.
    serverOptions.passedListSize = 1 << 20;
  }
};

TEST_F(VerdictTable, EveryQueryOverEveryRepresentationAndOrder) {
  for (const Model &model : allModels()) {
    const std::string loaded = command("newXMLSystem2", model.xml + ".\n");
    ASSERT_NE(loaded.find("\n.\n1\n"), std::string::npos) << model.name << "\n" << loaded;
    for (int representation = 0; representation <= 3; ++representation) {
      for (int order = 0; order <= 2; ++order) {
        ASSERT_EQ(command("setOptions", options(representation, order, 0)), "ok\n.\n");
        for (const Query &query : model.queries) {
          ListedTrace trace;
          const std::string verdict =
              servertest::parseVerdict(command("modelCheck", query.text + "\n.\n"), trace);
          EXPECT_TRUE(verdictFits(query, representation, verdict))
              << model.name << ": " << query.text << " answered " << verdict
              << " in representation " << representation << ", order " << order;
          EXPECT_EQ(trace.length, -1) << "a trace without the trace option";
        }
      }
    }
  }
}

TEST_F(VerdictTable, TracesLeadToWhatTheVerdictSays) {
  for (const Model &model : allModels()) {
    const std::string loaded = command("newXMLSystem2", model.xml + ".\n");
    ASSERT_NE(loaded.find("\n.\n1\n"), std::string::npos) << model.name << "\n" << loaded;
    for (int representation = 0; representation <= 3; ++representation) {
      for (int order = 0; order <= 2; ++order) {
        ASSERT_EQ(command("setOptions", options(representation, order, 1)), "ok\n.\n");
        for (const Query &query : model.queries) {
          const std::string context = model.name + ": " + query.text + ", representation " +
                                      std::to_string(representation) + ", order " +
                                      std::to_string(order);
          ListedTrace trace;
          const std::string verdict =
              servertest::parseVerdict(command("modelCheck", query.text + "\n.\n"), trace);
          EXPECT_TRUE(verdictFits(query, representation, verdict)) << context << ": " << verdict;
          // A trace comes with a find that is not over-approximated.
          const bool found = isUniversal(kindOf(query.text)) ? verdict == "F" : verdict == "T";
          if (found && representation != 3)
            followTrace(query, trace, context);
          else
            EXPECT_EQ(trace.length, -1) << context;
        }
      }
    }
  }
}

} // namespace
