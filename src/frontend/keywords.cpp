#include "frontend/keywords.h"

#include "frontend/grammar.hpp"

#include <cassert>
#include <cstring>

namespace ZOLT {

namespace {

// The keywords with the languages in which they are keywords (syntax_t
// bits). "const" scans as T_OLDCONST in the older syntax (the scanner's
// business).
constexpr keyword_t keywords[] = {
    {"and", T_KW_AND, 7},
    {"or", T_KW_OR, 7},
    {"imply", T_KW_IMPLY, 7},
    {"not", T_KW_NOT, 7},
    {"true", T_TRUE, 7},
    {"false", T_FALSE, 7},
    {"forall", T_FORALL, 6},
    {"exists", T_EXISTS, 6},
    {"deadlock", T_DEADLOCK, 4},
    {"quit", T_QUIT, 4},
    {"for", T_FOR, 2},
    {"while", T_WHILE, 2},
    {"do", T_DO, 2},
    {"if", T_IF, 2},
    {"else", T_ELSE, 2},
    {"return", T_RETURN, 2},
    {"typedef", T_TYPEDEF, 2},
    {"struct", T_STRUCT, 2},
    {"meta", T_META, 2},
    {"select", T_SELECT, 2},
    {"before_update", T_BEFORE, 2},
    {"after_update", T_AFTER, 2},
    {"progress", T_PROGRESS, 2},
    {"winning", T_WINNING, 2},
    {"losing", T_LOSING, 2},
    {"chan_priority", T_CHAN_PRIORITY, 3},
    {"proc_priority", T_PROC_PRIORITY, 3},
    {"const", T_CONST, 3},
    {"urgent", T_URGENT, 3},
    {"broadcast", T_BROADCAST, 3},
    {"system", T_SYSTEM, 3},
    {"process", T_PROCESS, 3},
    {"state", T_STATE, 3},
    {"commit", T_COMMIT, 3},
    {"init", T_INIT, 3},
    {"trans", T_TRANS, 3},
    {"guard", T_GUARD, 3},
    {"sync", T_SYNC, 3},
    {"assign", T_ASSIGN, 3},
};

constexpr size_t keywordCount = sizeof(keywords) / sizeof(keywords[0]);
constexpr size_t minLength = 2;
constexpr size_t maxLength = 13;
constexpr size_t slotCount = 84;

// A perfect hash over the table: the length of a word plus a weight per
// character, modulo 84, is different for every keyword, so one comparison
// decides. Characters that occur in no keyword weigh 0.
struct Weights {
  unsigned char w[256];
};

constexpr Weights makeWeights() {
  constexpr struct {
    char c;
    unsigned char weight;
  } table[] = {{'_', 15}, {'a', 68}, {'b', 13}, {'c', 26}, {'d', 81}, {'e', 35},
               {'f', 73}, {'g', 34}, {'h', 81}, {'i', 0},  {'k', 55}, {'l', 62},
               {'m', 34}, {'n', 74}, {'o', 65}, {'p', 3},  {'q', 20}, {'r', 25},
               {'s', 32}, {'t', 66}, {'u', 26}, {'w', 35}, {'x', 39}, {'y', 18}};
  Weights weights{};
  for (const auto &entry : table) {
    weights.w[static_cast<unsigned char>(entry.c)] = entry.weight;
  }
  return weights;
}

constexpr Weights weights = makeWeights();

constexpr size_t hashWord(const char *text, size_t length) {
  size_t h = length;
  for (size_t i = 0; i < length; ++i) {
    h += weights.w[static_cast<unsigned char>(text[i])];
  }
  return h % slotCount;
}

constexpr size_t textLength(const char *text) {
  size_t n = 0;
  while (text[n] != '\0') {
    ++n;
  }
  return n;
}

// Slot -> index into `keywords` plus one (0 for an empty slot). Building it
// in a constant expression fails to compile should two keywords collide.
struct Slots {
  unsigned char index[slotCount];
};

constexpr Slots makeSlots() {
  Slots slots{};
  for (size_t i = 0; i < keywordCount; ++i) {
    size_t h = hashWord(keywords[i].text, textLength(keywords[i].text));
    if (slots.index[h] != 0) {
      throw "keyword hash collision";
    }
    slots.index[h] = static_cast<unsigned char>(i + 1);
  }
  return slots;
}

constexpr Slots slots = makeSlots();

} // namespace

const keyword_t *lookupKeyword(const char *text, size_t length) {
  assert(text != nullptr || length == 0);
  if (length < minLength || length > maxLength) {
    return nullptr;
  }
  unsigned index = slots.index[hashWord(text, length)];
  if (index == 0) {
    return nullptr;
  }
  const keyword_t *entry = &keywords[index - 1];
  if (std::strlen(entry->text) != length || std::memcmp(entry->text, text, length) != 0) {
    return nullptr;
  }
  return entry;
}

bool isKeyword(const char *name, int32_t mask) {
  assert(name != nullptr);
  const keyword_t *entry = lookupKeyword(name, std::strlen(name));
  return entry != nullptr && (entry->syntax & mask) != 0;
}

} // namespace ZOLT
