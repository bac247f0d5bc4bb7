// The scanner: tokens and their values per syntax mask, positions, comments,
// unknown symbols, and the keyword table.

#include "frontend/errorhandler.h"
#include "frontend/grammar.hpp"
#include "frontend/keywords.h"
#include "frontend/parser_context.h"
#include "frontend/scanner.h"
#include "grammar_support.h"
#include "recording_builder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace ZOLT {
namespace testing {
namespace {

// The model masks combine SYNTAX_MODEL with SYNTAX_NEW or SYNTAX_OLD, and the query mask is
// SYNTAX_PROPERTY alone; the cases below show that each mask yields other keywords.
const int32_t NEW_MODEL = SYNTAX_MODEL | SYNTAX_NEW;
const int32_t OLD_MODEL = SYNTAX_MODEL | SYNTAX_OLD;
const int32_t QUERY = SYNTAX_PROPERTY;

// One scanned token. Because equality also compares value, punctuation and keyword tokens match
// only with an empty value.
struct Token {
  int token;
  std::string value; // identifier text or number; "" for other tokens
  bool operator==(const Token &other) const { return token == other.token && value == other.value; }
};

// Lets gtest print tokens in failure messages as {code,value}.
std::ostream &operator<<(std::ostream &out, const Token &t) {
  return out << '{' << t.token << ',' << t.value << '}';
}

// Scans `text` under `mask` to its end, as the parser would, with a
// recording builder answering isType and `errors` receiving reports.
class Scan {
public:
  // parseContext is state shared with the scanner. The constructor fills in the syntax, the
  // builder, the error handler and the starting position before beginText, then calls zoltlex
  // until it returns 0.
  Scan(const char *text, int32_t mask) {
    parseContext.syntax = mask;
    parseContext.builder = &builder;
    parseContext.errors = &errors;
    parseContext.position = position_t{1, 1, 1, 1};
    scanner::beginText(text);
    for (int token = zoltlex(); token != 0; token = zoltlex()) {
      std::string value;
      // zoltlval holds either text or a number, so the value is read only from the member the
      // token sets: identifiers and type names give text, and T_NAT gives a number.
      if (token == T_ID || token == T_TYPENAME) {
        value = zoltlval.text;
      } else if (token == T_NAT) {
        value = std::to_string(zoltlval.number);
      }
      tokens.push_back(Token{token, value});
      // Each location is turned into text at once, since the next call overwrites zoltlloc.
      positions.push_back(describe(zoltlloc));
    }
    // The location left by the call that returned 0, after the last token.
    end = zoltlloc;
    scanner::finish();
    // The builder and handler are members of this object, so the shared context must stop pointing
    // at them before the Scan goes away.
    parseContext.builder = nullptr;
    parseContext.errors = nullptr;
  }

  RecordingBuilder builder;
  ErrorHandler errors;
  std::vector<Token> tokens;
  std::vector<std::string> positions;
  position_t end;

  std::vector<std::string> diagnostics() const {
    std::vector<std::string> result;
    for (const diagnostic_t &d : errors.getErrors()) {
      result.push_back(describe(d));
    }
    return result;
  }
};

using Tokens = std::vector<Token>;

struct TokenCase {
  const char *text;
  int32_t mask;
  Tokens expected;
};

TEST(Scanner, TokensPerSyntaxMask) {
  const TokenCase cases[] = {
      // Keywords of the running language; those of another language are
      // identifiers with a leading underscore.
      {"if deadlock quit", QUERY, {{T_ID, "_if"}, {T_DEADLOCK, ""}, {T_QUIT, ""}}},
      {"deadlock quit if", NEW_MODEL, {{T_ID, "_deadlock"}, {T_ID, "_quit"}, {T_IF, ""}}},
      {"const meta select", OLD_MODEL, {{T_OLDCONST, ""}, {T_ID, "_meta"}, {T_ID, "_select"}}},
      {"const meta select", NEW_MODEL, {{T_CONST, ""}, {T_META, ""}, {T_SELECT, ""}}},
      {"forall exists", OLD_MODEL, {{T_ID, "_forall"}, {T_ID, "_exists"}}},
      {"forall exists", QUERY, {{T_FORALL, ""}, {T_EXISTS, ""}}},
      {"state system", QUERY, {{T_ID, "_state"}, {T_ID, "_system"}}},
      {"and or imply not true false",
       QUERY,
       {{T_KW_AND, ""},
        {T_KW_OR, ""},
        {T_KW_IMPLY, ""},
        {T_KW_NOT, ""},
        {T_TRUE, ""},
        {T_FALSE, ""}}},
      {"before_update after_update progress winning losing",
       NEW_MODEL,
       {{T_BEFORE, ""}, {T_AFTER, ""}, {T_PROGRESS, ""}, {T_WINNING, ""}, {T_LOSING, ""}}},
      {"chan_priority proc_priority urgent broadcast process commit init trans guard sync "
       "assign",
       OLD_MODEL,
       {{T_CHAN_PRIORITY, ""},
        {T_PROC_PRIORITY, ""},
        {T_URGENT, ""},
        {T_BROADCAST, ""},
        {T_PROCESS, ""},
        {T_COMMIT, ""},
        {T_INIT, ""},
        {T_TRANS, ""},
        {T_GUARD, ""},
        {T_SYNC, ""},
        {T_ASSIGN, ""}}},
      {"for while do else return typedef struct",
       NEW_MODEL,
       {{T_FOR, ""},
        {T_WHILE, ""},
        {T_DO, ""},
        {T_ELSE, ""},
        {T_RETURN, ""},
        {T_TYPEDEF, ""},
        {T_STRUCT, ""}}},
      // Keywords match the whole word, case-sensitively.
      {"Init inits in", NEW_MODEL, {{T_ID, "Init"}, {T_ID, "inits"}, {T_ID, "in"}}},
      // Type names only for words that are not keywords of the language.
      {"int clock x", NEW_MODEL, {{T_TYPENAME, "int"}, {T_TYPENAME, "clock"}, {T_ID, "x"}}},
      // Identifiers may hold "#" and "$"; a leading "#" is unknown.
      {"a_1#$", NEW_MODEL, {{T_ID, "a_1#$"}}},
      {"#a", NEW_MODEL, {{T_ERROR, ""}, {T_ID, "a"}}},
      // "=<" and "=>" are comparisons in the older syntax only.
      {"a=<b c=>d",
       OLD_MODEL,
       {{T_ID, "a"}, {T_LEQ, ""}, {T_ID, "b"}, {T_ID, "c"}, {T_GEQ, ""}, {T_ID, "d"}}},
      {"a=<b", NEW_MODEL, {{T_ID, "a"}, {T_ERROR, ""}, {T_ID, "b"}}},
      // Longest match.
      {"x:=1", NEW_MODEL, {{T_ID, "x"}, {T_ASSIGNMENT, ""}, {T_NAT, "1"}}},
      {"a-->b", QUERY, {{T_ID, "a"}, {T_LEADSTO, ""}, {T_ID, "b"}}},
      {"a--b", NEW_MODEL, {{T_ID, "a"}, {T_DECREMENT, ""}, {T_ID, "b"}}},
      {"s -u-> t", NEW_MODEL, {{T_ID, "s"}, {T_UNCONTROL_ARROW, ""}, {T_ID, "t"}}},
      {"s->t", NEW_MODEL, {{T_ID, "s"}, {T_ARROW, ""}, {T_ID, "t"}}},
      {"A[] A[i]", QUERY, {{T_AG, ""}, {T_ID, "A"}, {'[', ""}, {T_ID, "i"}, {']', ""}}},
      {"E<> E[] A<> A[]", NEW_MODEL, {{T_EF, ""}, {T_EG, ""}, {T_AF, ""}, {T_AG, ""}}},
      {"<<= >>= << >> <= >= < > == != <? >?",
       NEW_MODEL,
       {{T_ASSLSHIFT, ""},
        {T_ASSRSHIFT, ""},
        {T_LSHIFT, ""},
        {T_RSHIFT, ""},
        {T_LEQ, ""},
        {T_GEQ, ""},
        {T_LT, ""},
        {T_GT, ""},
        {T_EQ, ""},
        {T_NEQ, ""},
        {T_MIN, ""},
        {T_MAX, ""}}},
      {"+= -= *= /= %= |= &= ^= = :=",
       NEW_MODEL,
       {{T_ASSPLUS, ""},
        {T_ASSMINUS, ""},
        {T_ASSMULT, ""},
        {T_ASSDIV, ""},
        {T_ASSMOD, ""},
        {T_ASSOR, ""},
        {T_ASSAND, ""},
        {T_ASSXOR, ""},
        {T_ASSIGNMENT, ""},
        {T_ASSIGNMENT, ""}}},
      {"+ - * / % | ^ & && || ! ++ --",
       NEW_MODEL,
       {{T_PLUS, ""},
        {T_MINUS, ""},
        {T_MULT, ""},
        {T_DIV, ""},
        {T_MOD, ""},
        {T_OR, ""},
        {T_XOR, ""},
        {'&', ""},
        {T_BOOL_AND, ""},
        {T_BOOL_OR, ""},
        {T_EXCLAM, ""},
        {T_INCREMENT, ""},
        {T_DECREMENT, ""}}},
      {". , ; : ? ' ( ) [ ] { }",
       NEW_MODEL,
       {{'.', ""},
        {',', ""},
        {';', ""},
        {':', ""},
        {'?', ""},
        {'\'', ""},
        {'(', ""},
        {')', ""},
        {'[', ""},
        {']', ""},
        {'{', ""},
        {'}', ""}}},
      // Numbers: decimal, saturating, leading zeros mean nothing.
      {"007 99999999999 2147483647 2147483648",
       NEW_MODEL,
       {{T_NAT, "7"}, {T_NAT, "2147483647"}, {T_NAT, "2147483647"}, {T_NAT, "2147483647"}}},
      {"0x1", NEW_MODEL, {{T_NAT, "0"}, {T_ID, "x1"}}},
      // Comments.
      {"x // y\n", NEW_MODEL, {{T_ID, "x"}}},
      {"x /* y */", NEW_MODEL, {{T_ID, "x"}}},
      {"/* a /* b */ c */", NEW_MODEL, {{T_ID, "c"}, {T_MULT, ""}, {T_DIV, ""}}},
      // Line ends are tokens in queries only; CR LF pairs make one run.
      {"a\r\nb\n\nc", QUERY, {{T_ID, "a"}, {'\n', ""}, {T_ID, "b"}, {'\n', ""}, {T_ID, "c"}}},
      {"a\r\nb\n\nc", NEW_MODEL, {{T_ID, "a"}, {T_ID, "b"}, {T_ID, "c"}}},
  };
  // Each case gets a fresh Scan, so no case sees another's builder, errors or tokens.
  for (const TokenCase &c : cases) {
    Scan scan(c.text, c.mask);
    EXPECT_EQ(scan.tokens, c.expected) << c.text << " mask " << c.mask;
  }
}

// Identifiers are kept whole however long: two names that share a long
// prefix must stay two names.
TEST(Scanner, IdentifiersAreKeptWhole) {
  // 70 letters from column 1 end at column 71, because the end column lies one past the last
  // character.
  std::string name(70, 'a');
  Scan plain(name.c_str(), NEW_MODEL);
  ASSERT_EQ(plain.tokens.size(), 1u);
  EXPECT_EQ(plain.tokens[0], (Token{T_ID, name}));
  EXPECT_EQ(plain.positions[0], "1.1-1.71");

  const std::string shared(63, 'v');
  // Both the 63-letter prefix and the 5000-letter word must come back whole, and each of the first
  // two names must keep its own last letter.
  Scan twins((shared + "x " + shared + "y " + std::string(5000, 'z')).c_str(), NEW_MODEL);
  EXPECT_EQ(twins.tokens,
            (Tokens{{T_ID, shared + "x"}, {T_ID, shared + "y"}, {T_ID, std::string(5000, 'z')}}));

  // A type name is looked up whole and delivered whole.
  RecordingBuilder builder;
  // Only the 70-letter name counts as a type in this part.
  builder.types = {name};
  // Set directly rather than through Scan, so the two tokens can be read and checked one at a
  // time.
  parseContext.syntax = NEW_MODEL;
  parseContext.builder = &builder;
  // The second word is the first 63 letters of the type name. It must come back as T_ID, which
  // shows that the lookup does not match on a prefix.
  scanner::beginText((name + " " + name.substr(0, 63)).c_str());
  EXPECT_EQ(zoltlex(), T_TYPENAME);
  EXPECT_EQ(std::string(zoltlval.text), name);
  EXPECT_EQ(zoltlex(), T_ID);
  EXPECT_EQ(std::string(zoltlval.text), std::string(63, 'a'));
  scanner::finish();
  // Cleared because builder is a local that ends with the test.
  parseContext.builder = nullptr;

  // A long word that begins like a keyword is a plain identifier; a keyword
  // of another language gets its "_" in front of the whole word.
  std::string keywordLike = "deadlock" + std::string(60, 'x');
  // Under the new model syntax "deadlock" is a query keyword, so the bare word becomes "_deadlock"
  // while the longer word keeps its text.
  Scan longer((keywordLike + " deadlock").c_str(), NEW_MODEL);
  EXPECT_EQ(longer.tokens, (Tokens{{T_ID, keywordLike}, {T_ID, "_deadlock"}}));
}

TEST(Scanner, PositionsAcrossLines) {
  Scan ab("ab", NEW_MODEL);
  // Each position gives the line.column of the first character, then the line.column one past the
  // last.
  EXPECT_EQ(ab.positions, (std::vector<std::string>{"1.1-1.3"}));

  Scan x("\n\n  x", NEW_MODEL);
  EXPECT_EQ(x.positions, (std::vector<std::string>{"3.3-3.4"}));

  // A tab is one column; CR LF pairs count one line each.
  Scan mixed("a\tb\r\n\r\n c /* x\ny */ d", NEW_MODEL);
  EXPECT_EQ(mixed.positions,
            (std::vector<std::string>{"1.1-1.2", "1.3-1.4", "3.2-3.3", "4.6-4.7"}));

  // In a query the line-end token spans the run.
  Scan query("a\n\n\nb", QUERY);
  EXPECT_EQ(query.positions, (std::vector<std::string>{"1.1-1.2", "1.2-4.1", "4.1-4.2"}));
}

TEST(Scanner, UnknownSymbolsAreReportedOneByOne) {
  // Columns: a is at 1 and "@" at 3. The two non-ASCII bytes at 5 and 6 each give their own error,
  // and "=<" takes columns 8 and 9 as one error. That makes four errors, each with a diagnostic.
  Scan scan("a @ \xc3\xa9 =< b", NEW_MODEL);
  EXPECT_EQ(
      scan.tokens,
      (Tokens{
          {T_ID, "a"}, {T_ERROR, ""}, {T_ERROR, ""}, {T_ERROR, ""}, {T_ERROR, ""}, {T_ID, "b"}}));
  EXPECT_EQ(scan.diagnostics(),
            (std::vector<std::string>{"Unknown symbol@1.3-1.4", "Unknown symbol@1.5-1.6",
                                      "Unknown symbol@1.6-1.7", "Unknown symbol@1.8-1.10"}));

  // Each of the seven characters is unknown on its own, including a CR with no LF after it and a
  // "$" at the start of a word, so there are seven error tokens and seven diagnostics.
  Scan controls("\r\f\\`~\"$", NEW_MODEL);
  EXPECT_EQ(controls.tokens.size(), 7u);
  EXPECT_EQ(controls.diagnostics(),
            (std::vector<std::string>{"Unknown symbol@1.1-1.2", "Unknown symbol@1.2-1.3",
                                      "Unknown symbol@1.3-1.4", "Unknown symbol@1.4-1.5",
                                      "Unknown symbol@1.5-1.6", "Unknown symbol@1.6-1.7",
                                      "Unknown symbol@1.7-1.8"}));
}

TEST(Scanner, UnclosedCommentEndsTheTokens) {
  // The text ends inside the comment: no token follows x, and one diagnostic is reported at
  // 2.1-2.2.
  Scan scan("x /* y\nz", NEW_MODEL);
  EXPECT_EQ(scan.tokens, (Tokens{{T_ID, "x"}}));
  EXPECT_EQ(scan.diagnostics(), (std::vector<std::string>{"Unclosed comment.@2.1-2.2"}));

  // The next text starts outside a comment.
  Scan next("a */ b", NEW_MODEL);
  EXPECT_EQ(next.tokens, (Tokens{{T_ID, "a"}, {T_MULT, ""}, {T_DIV, ""}, {T_ID, "b"}}));
}

// The scanner returns startToken before reading any text, with a zero-width location, and then
// resets it to 0 so that it is not returned again.
TEST(Scanner, StartTokenComesFirstWithoutMovingThePosition) {
  parseContext.syntax = NEW_MODEL;
  parseContext.position = position_t{1, 1, 1, 1};
  parseContext.startToken = T_NEW_GUARD;
  scanner::beginText("  x");
  EXPECT_EQ(zoltlex(), T_NEW_GUARD);
  EXPECT_EQ(describe(zoltlloc), "1.1-1.1");
  EXPECT_EQ(parseContext.startToken, 0);
  EXPECT_EQ(zoltlex(), T_ID);
  EXPECT_EQ(describe(zoltlloc), "1.3-1.4");
  EXPECT_EQ(zoltlex(), 0);
  // After finish no text is left, and the next call returns 0 at once.
  scanner::finish();
  // Without an input the text is empty (no fall-back to standard input).
  EXPECT_EQ(zoltlex(), 0);
}

TEST(Keywords, LookupAndLanguages) {
  // The second argument decides the answer: "select" is no keyword under 5 but is one under
  // SYNTAX_NEW. "Init" shows that the match is case-sensitive.
  EXPECT_TRUE(isKeyword("state", 5));
  EXPECT_TRUE(isKeyword("deadlock", 5));
  EXPECT_FALSE(isKeyword("select", 5));
  EXPECT_FALSE(isKeyword("Init", 5));
  EXPECT_TRUE(isKeyword("select", SYNTAX_NEW));
  EXPECT_FALSE(isKeyword("", 7));
  EXPECT_FALSE(isKeyword("x", 7));
  EXPECT_FALSE(isKeyword("before_updates", 7));

  // An entry carries its token, its syntax value and its text.
  const keyword_t *entry = lookupKeyword("const", 5);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->token, T_CONST);
  EXPECT_EQ(entry->syntax, 3);
  // Only the given length counts.
  entry = lookupKeyword("initial", 4);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->text, "init");
  EXPECT_EQ(lookupKeyword("ini", 3), nullptr);
  // A null text with length 0 gives no entry.
  EXPECT_EQ(lookupKeyword(nullptr, 0), nullptr);
}

TEST(Keywords, EveryEntryIsFoundUnderItsOwnName) {
  const char *words[] = {"and",
                         "or",
                         "imply",
                         "not",
                         "true",
                         "false",
                         "forall",
                         "exists",
                         "deadlock",
                         "quit",
                         "for",
                         "while",
                         "do",
                         "if",
                         "else",
                         "return",
                         "typedef",
                         "struct",
                         "meta",
                         "select",
                         "before_update",
                         "after_update",
                         "progress",
                         "winning",
                         "losing",
                         "chan_priority",
                         "proc_priority",
                         "const",
                         "urgent",
                         "broadcast",
                         "system",
                         "process",
                         "state",
                         "commit",
                         "init",
                         "trans",
                         "guard",
                         "sync",
                         "assign"};
  // Pins the list at 39 words, so a word added or dropped here fails the test.
  EXPECT_EQ(sizeof(words) / sizeof(words[0]), 39u);
  for (const char *word : words) {
    const keyword_t *entry = lookupKeyword(word, std::string(word).size());
    ASSERT_NE(entry, nullptr) << word;
    EXPECT_STREQ(entry->text, word);
    // A one-letter change is no keyword.
    std::string changed(word);
    // The first letter becomes 'z', or 'y' when it already is 'z'; for example, "and" turns into
    // "znd".
    changed[0] = static_cast<char>(changed[0] == 'z' ? 'y' : 'z');
    EXPECT_EQ(lookupKeyword(changed.c_str(), changed.size()), nullptr) << changed;
  }
}

// The stream form prints the start as line.column and the end one column back: {2,4,5,10} gives
// "2.4-5.9", and on one line only the end column is written ("3.7-11"). A span of one column or of
// none prints only its start, unlike the describe text seen above, such as "1.1-1.3" for "ab".
TEST(Positions, StreamForm) {
  struct Case {
    position_t position;
    const char *text;
  } cases[] = {
      {{3, 7, 3, 12}, "3.7-11"},
      {{3, 7, 3, 8}, "3.7"},
      {{3, 7, 3, 7}, "3.7"},
      {{2, 4, 5, 10}, "2.4-5.9"},
  };
  for (const Case &c : cases) {
    std::ostringstream out;
    out << c.position;
    EXPECT_EQ(out.str(), c.text);
  }
}

} // namespace
} // namespace testing
} // namespace ZOLT
