/*
 * Logs every parser callback as text, each paired with the position the builder held when the call
 * came in, and answers the isType and isLocation queries without touching the log. Each override
 * hands its name and arguments to record. record formats them through the text overloads, appends
 * a RecordedCall to log, and then throws if the name equals failOn. calls and positionOf read the
 * log back for assertions, while setErrorHandler passes the handler to the base class and also
 * keeps it and counts the calls. A test sets types, failOn and failText before the parser runs,
 * because isType and record read them on every call.
 */
#ifndef ZARVIK_TESTS_FRONTEND_RECORDING_BUILDER_H
#define ZARVIK_TESTS_FRONTEND_RECORDING_BUILDER_H

// A builder for parser tests: it logs every callback with its arguments and
// the position last given by setPosition, and accepts everything.
//
// Each entry reads like the call, "declVar(x,1,0)": names as they are, flags
// as 0 or 1, numbers in decimal, no spaces. `isType` answers true for the
// names in `types` (the predefined type names unless a test changes them).
// A test may make one callback throw: when the callback named `failOn` is
// called, it is logged and then throws ZOLT::TypeException with `failText`.

#include "frontend/abstractbuilder.h"
#include "frontend/errorhandler.h"

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace ZOLT {
namespace testing {

// One log entry: the formatted call text and a copy of the builder's position at that moment, so
// the entry keeps it after setPosition moves on.
struct RecordedCall {
  std::string call;
  position_t position;
};

class RecordingBuilder : public AbstractBuilder {
public:
  // Entries are kept in call order; repeated calls stay separate entries.
  std::vector<RecordedCall> log;
  // isType compares the whole name, case-sensitively, against this set; the scanner test replaces
  // it with a single long name.
  std::set<std::string> types{"int", "bool", "chan", "clock", "void", "scalar"};
  // Compared with the bare callback name such as "declVar", not with the logged text
  // "declVar(x,1,0)".
  std::string failOn;
  // Handed to the exception as the argument of a "%s" format rather than as the format itself.
  std::string failText = "callback failed";
  // The last handler given to setErrorHandler; it stays null until one is installed.
  ErrorHandler *installedHandler = nullptr;
  // Counts installations; these calls never enter log, so calls() is unaffected by them.
  int setErrorHandlerCalls = 0;

  /// The logged calls without their positions.
  std::vector<std::string> calls() const {
    std::vector<std::string> result;
    for (const RecordedCall &entry : log) {
      result.push_back(entry.call);
    }
    return result;
  }

  /// The position logged with the first call that reads `call`; absent
  /// (-1) when there is none.
  position_t positionOf(const std::string &call) const {
    for (const RecordedCall &entry : log) {
      if (entry.call == call) {
        return entry.position;
      }
    }
    return position_t{};
  }

  void setErrorHandler(ErrorHandler *handler) override {
    // The base class receives the handler first; only then is the pointer kept and the counter
    // raised.
    AbstractBuilder::setErrorHandler(handler);
    installedHandler = handler;
    ++setErrorHandlerCalls;
  }

  // Each lookup builds a std::string from the name; only exact members of types count.
  bool isType(const char *name) override { return types.count(name) != 0; }
  // Answers false for every name, so no identifier is reported as a location.
  bool isLocation(const char *) override { return false; }

  // prefix is printed as a signed decimal and range as an unsigned one, through the matching text
  // overloads.
  void typeName(int32_t prefix, const char *name, uint32_t range) override {
    record("typeName", prefix, name, range);
  }
  void typeStruct(int32_t prefix, uint32_t fields) override {
    record("typeStruct", prefix, fields);
  }
  void structField(const char *name, uint32_t dim) override { record("structField", name, dim); }
  void structFieldEnd() override { record("structFieldEnd"); }
  void declTypeDef(const char *name, uint32_t dim) override { record("declTypeDef", name, dim); }
  void declTypeDefEnd() override { record("declTypeDefEnd"); }
  void declVar(const char *name, uint32_t dim, bool init) override {
    record("declVar", name, dim, init);
  }
  void declVarEnd() override { record("declVarEnd"); }
  // The log uses the callback's own spelling, so a test must match it letter for letter.
  void declInitialieserList(uint32_t num) override { record("declInitialieserList", num); }
  void declFieldInit(const char *name) override { record("declFieldInit", name); }
  void declProgress(bool guard) override { record("declProgress", guard); }
  void declParameter(const char *name, bool reference, uint32_t dim) override {
    record("declParameter", name, reference, dim);
  }
  void declParameterEnd() override { record("declParameterEnd"); }
  void declFuncBegin(const char *name, uint32_t n) override { record("declFuncBegin", name, n); }
  void declFuncEnd() override { record("declFuncEnd"); }
  void procTemplateSet(const char *name) override { record("procTemplateSet", name); }
  void procBegin(const char *name, uint32_t n, uint32_t m) override {
    record("procBegin", name, n, m);
  }
  void procEnd() override { record("procEnd"); }
  void procState(const char *name, bool hasInvariant) override {
    record("procState", name, hasInvariant);
  }
  void procStateCommit(const char *name) override { record("procStateCommit", name); }
  void procStateUrgent(const char *name) override { record("procStateUrgent", name); }
  void procStateWinning(const char *name) override { record("procStateWinning", name); }
  void procStateLosing(const char *name) override { record("procStateLosing", name); }
  void procStateInit(const char *name) override { record("procStateInit", name); }
  void procEdgeBegin(const char *from, const char *to, bool control) override {
    record("procEdgeBegin", from, to, control);
  }
  void procEdgeEnd(const char *from, const char *to) override { record("procEdgeEnd", from, to); }
  void procSelect(const char *name) override { record("procSelect", name); }
  void procGuard() override { record("procGuard"); }
  void procSync(int32_t type) override { record("procSync", type); }
  void procUpdate() override { record("procUpdate"); }
  void blockBegin() override { record("blockBegin"); }
  void blockEnd() override { record("blockEnd"); }
  void emptyStatement() override { record("emptyStatement"); }
  void forBegin() override { record("forBegin"); }
  void forEnd() override { record("forEnd"); }
  void iterationBegin(const char *name) override { record("iterationBegin", name); }
  void iterationEnd(const char *name) override { record("iterationEnd", name); }
  void whileBegin() override { record("whileBegin"); }
  void whileEnd() override { record("whileEnd"); }
  void doWhileBegin() override { record("doWhileBegin"); }
  void doWhileEnd() override { record("doWhileEnd"); }
  void ifBegin() override { record("ifBegin"); }
  void ifElse() override { record("ifElse"); }
  void ifEnd(bool hasElse) override { record("ifEnd", hasElse); }
  void breakStatement() override { record("breakStatement"); }
  void continueStatement() override { record("continueStatement"); }
  void switchStatement() override { record("switchStatement"); }
  void switchEnd() override { record("switchEnd"); }
  void caseBegin() override { record("caseBegin"); }
  void caseEnd() override { record("caseEnd"); }
  void defaultBegin() override { record("defaultBegin"); }
  void defaultEnd() override { record("defaultEnd"); }
  void exprStatement() override { record("exprStatement"); }
  void returnStatement(bool hasValue) override { record("returnStatement", hasValue); }
  void exprFalse() override { record("exprFalse"); }
  void exprTrue() override { record("exprTrue"); }
  void exprId(const char *name) override { record("exprId", name); }
  void exprNar(int32_t value) override { record("exprNar", value); }
  void exprCallBegin() override { record("exprCallBegin"); }
  void exprCallEnd(uint32_t n) override { record("exprCallEnd", n); }
  void exprArg(uint32_t n) override { record("exprArg", n); }
  void exprArray() override { record("exprArray"); }
  void exprPostIncrement() override { record("exprPostIncrement"); }
  void exprPreIncrement() override { record("exprPreIncrement"); }
  void exprPostDecrement() override { record("exprPostDecrement"); }
  void exprPreDecrement() override { record("exprPreDecrement"); }
  // The operator arrives as a numeric code and is logged as that number, not as its symbol;
  // exprUnary and exprBinary do the same.
  void exprAssignment(int32_t op) override { record("exprAssignment", op); }
  void exprUnary(int32_t op) override { record("exprUnary", op); }
  void exprBinary(int32_t op) override { record("exprBinary", op); }
  void exprInlineIf() override { record("exprInlineIf"); }
  void exprComma() override { record("exprComma"); }
  void exprDot(const char *name) override { record("exprDot", name); }
  void exprDeadlock() override { record("exprDeadlock"); }
  void exprForAllBegin(const char *name) override { record("exprForAllBegin", name); }
  void exprForAllEnd(const char *name) override { record("exprForAllEnd", name); }
  void exprExistsBegin(const char *name) override { record("exprExistsBegin", name); }
  void exprExistsEnd(const char *name) override { record("exprExistsEnd", name); }
  void instantiationBegin(const char *name, const char *templ) override {
    record("instantiationBegin", name, templ);
  }
  void instantiationEnd(const char *name, const char *templ, uint32_t arguments) override {
    record("instantiationEnd", name, templ, arguments);
  }
  void process(const char *name) override { record("process", name); }
  void modelEnd() override { record("modelEnd"); }
  void propertyQuit() override { record("propertyQuit"); }
  // The kind and the line are both logged in decimal, as "property(kind,line)".
  void property(int32_t kind, int32_t line) override { record("property", kind, line); }
  void beforeUpdate() override { record("beforeUpdate"); }
  void afterUpdate() override { record("afterUpdate"); }
  void priorityFirst(const char *name) override { record("priorityFirst", name); }
  void priorityEqual(const char *name) override { record("priorityEqual", name); }
  void priorityLess(const char *name) override { record("priorityLess", name); }

private:
  // These overloads fix each argument's spelling. A bool gives "1" or "0", a name is copied as is
  // without quotes, and both integer widths print in decimal.
  static std::string text(bool flag) { return flag ? "1" : "0"; }
  static std::string text(const char *name) { return name; }
  static std::string text(int32_t number) { return std::to_string(number); }
  static std::string text(uint32_t number) { return std::to_string(number); }

  // The fold prints the separator before each argument and then sets it to ",". For declVar("x",
  // 1, false) it writes "x", then ",1", then ",0", giving "declVar(x,1,0)". With no arguments the
  // fold is empty and the text is "name()".
  template <typename... Args> void record(const char *name, const Args &...args) {
    std::ostringstream out;
    out << name << '(';
    const char *separator = "";
    ((out << separator << text(args), separator = ","), ...);
    (void)separator; // unused for callbacks without arguments
    out << ')';
    // The entry is pushed before the check below, so a callback that throws still appears in the
    // log with its position.
    log.push_back(RecordedCall{out.str(), position});
    if (failOn == name) {
      // The exception is thrown from inside the override, so the parser receives it from the
      // callback it called.
      throw TypeException("%s", failText.c_str());
    }
  }
};

} // namespace testing
} // namespace ZOLT

#endif
