#ifndef ZARVIK_TESTS_SERVER_PROTOCOL_CLIENT_H
#define ZARVIK_TESTS_SERVER_PROTOCOL_CLIENT_H

// A client of the server's protocol, in this process: it sends one command
// at a time through the command table (answering failures as the loop does)
// and reads the answers by their structure, as a modelling client would.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "server/commands.h"
#include "server/server.h"

namespace servertest {

/// The answer of `word` to `text` (the lines after the command line).
inline std::string command(const char *word, const std::string &text = std::string()) {
  const CommandEntry *entry = lookupCommand(word, std::strlen(word));
  if (entry == nullptr || entry->handler == nullptr) {
    ADD_FAILURE() << "no command " << word;
    return std::string();
  }
  std::istringstream in(text);
  std::ostringstream out;
  try {
    entry->handler(in, out);
  } catch (...) {
    answerException(std::current_exception(), out);
  }
  return out.str();
}

/// The lines of an answer, read one at a time.
class Lines {
public:
  explicit Lines(const std::string &text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
      lines.push_back(line);
  }
  bool atEnd() const { return next >= lines.size(); }
  /// The next line; the empty line past the end (and a failure).
  std::string take() {
    if (atEnd()) {
      ADD_FAILURE() << "answer ended early";
      return std::string();
    }
    return lines[next++];
  }
  const std::string &peek() const {
    static const std::string none;
    return atEnd() ? none : lines[next];
  }

  /// One state text, with the newline of each line: lines to ".", four-line
  /// constraint groups to a lone ".", lines to ".".
  std::string takeState() {
    std::string text;
    auto add = [&](const std::string &line) { text += line + '\n'; };
    for (std::string line = take(); add(line), line != "." && !atEnd();)
      line = take();
    for (;;) {
      const std::string line = take();
      add(line);
      if (line == "." || atEnd())
        break;
      for (int k = 0; k < 3; ++k)
        add(take());
    }
    for (std::string line = take(); add(line), line != "." && !atEnd();)
      line = take();
    return text;
  }

private:
  std::vector<std::string> lines;
  size_t next = 0;
};

/// The first part of a state text: its location lines.
inline std::string locationsOf(const std::string &state) {
  return state.substr(0, state.find("\n.\n") + 3);
}

/// The last part of a state text: its value lines.
inline std::string valuesOf(const std::string &state) {
  const std::string::size_type end = state.rfind("\n.\n", state.size() - 3);
  return state.substr(end + 3);
}

/// One entry of a transition list.
struct ListedTransition {
  std::string source;
  std::vector<std::string> edges;
  /// Empty for a deadlocked part.
  std::string target;
};

/// The entries of a "getTransitions" answer; fails the test when it is
/// not well-formed.
inline std::vector<ListedTransition> parseTransitions(const std::string &answer) {
  std::vector<ListedTransition> listed;
  Lines lines(answer);
  EXPECT_EQ(lines.take(), "ok") << answer;
  while (!lines.atEnd() && lines.peek() != ".") {
    ListedTransition t;
    t.source = lines.takeState();
    const int count = std::stoi(lines.take());
    for (int k = 0; k < count; ++k)
      t.edges.push_back(lines.take());
    EXPECT_EQ(lines.take(), ".");
    if (count > 0)
      t.target = lines.takeState();
    listed.push_back(t);
  }
  EXPECT_EQ(lines.take(), ".");
  EXPECT_TRUE(lines.atEnd()) << answer;
  return listed;
}

/// A trace text: states[0] is the first state, step k (from 1) has the
/// edge lines edges[k - 1] and leads to states[k].
struct ListedTrace {
  int length = -1;
  int loop = 0;
  std::vector<std::string> states;
  std::vector<std::vector<std::string>> edges;
};

/// The verdict line and the trace (length -1 for the answer "-1 0 ") of a
/// "modelCheck" answer; fails the test when it is not well-formed.
inline std::string parseVerdict(const std::string &answer, ListedTrace &trace) {
  Lines lines(answer);
  const std::string ok = lines.take();
  if (ok != "ok") {
    ADD_FAILURE() << answer;
    return std::string();
  }
  const std::string verdict = lines.take();
  const std::string header = lines.take();
  if (header == "-1 0 ") {
    EXPECT_TRUE(lines.atEnd()) << answer;
    return verdict;
  }
  std::istringstream numbers(header);
  numbers >> trace.length >> trace.loop;
  EXPECT_EQ(header, std::to_string(trace.length) + " " + std::to_string(trace.loop));
  trace.states.push_back(lines.takeState());
  for (int k = 0; k < trace.length; ++k) {
    std::vector<std::string> step;
    const int count = std::stoi(lines.take());
    for (int e = 0; e < count; ++e)
      step.push_back(lines.take());
    EXPECT_EQ(lines.take(), ".");
    trace.edges.push_back(step);
    trace.states.push_back(lines.takeState());
  }
  EXPECT_EQ(lines.take(), ".");
  EXPECT_TRUE(lines.atEnd()) << answer;
  return verdict;
}

} // namespace servertest

#endif
