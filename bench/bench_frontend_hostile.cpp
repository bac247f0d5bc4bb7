// Small models that ask for a lot, read and checked as "syntaxCheck" does:
// a declaration of 11 MB, a chain of 30,000 constants each defined by the one
// before (with and without values), record constants that double at every
// line, 10,000 functions each calling the next, an expression 200,000
// levels deep, and comments, processing instructions and CDATA sections of
// 12 to 100 MB. Each reports the time of one load and the heap it holds
// afterwards ("heap_MB"), which must stay near the size of the model.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <string>

#include "xml_text.h"

#include "frontend/errorhandler.h"
#include "frontend/system.h"
#include "typechecker/entrypoints.h"

namespace {

using bench::escaped;

// A document with the global declarations `declarations` and one process.
std::string document(const std::string &declarations) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>" +
         escaped(declarations) +
         "</declaration>\n<template><name>P</name><location id=\"id0\"/>"
         "<init ref=\"id0\"/></template>\n<system>system P;</system>\n</nta>\n";
}

std::string constantChain(int count, const std::string &first) {
  std::string text = "const int c0 = " + first + ";\n";
  for (int k = 1; k < count; ++k)
    text += "const int c" + std::to_string(k) + " = c" + std::to_string(k - 1) + " + 1;\n";
  // Each constant is used as an array size.
  for (int k = 0; k < count; k += 100)
    text += "int a" + std::to_string(k) + "[c" + std::to_string(k) + " % 3 + 1];\n";
  return text;
}

std::string recordChain(int depth) {
  std::string text = "typedef struct { int a; } T0;\nconst T0 c0 = {1};\n";
  std::string path = ".a";
  for (int k = 1; k <= depth; ++k) {
    const std::string t = "T" + std::to_string(k), p = "T" + std::to_string(k - 1);
    const std::string c = "c" + std::to_string(k), q = "c" + std::to_string(k - 1);
    text += "typedef struct { " + p + " x; " + p + " y; } " + t + ";\n";
    text += "const " + t + " " + c + " = {" + q + ", " + q + "};\n";
    path = ".x" + path;
    text += "int[0, " + c + path + "] v" + std::to_string(k) + ";\n";
  }
  return text;
}

std::string functionChain(int count) {
  std::string text = "int g, h;\nint f0() { g = h; return 0; }\n";
  for (int k = 1; k < count; ++k)
    text += "int f" + std::to_string(k) + "() { return f" + std::to_string(k - 1) + "(); }\n";
  return text + "void use() { f" + std::to_string(count - 1) + "(); }\n";
}

std::string deepSum(int terms) {
  std::string sum = "i";
  for (int k = 1; k < terms; ++k)
    sum += " + i";
  return "int i;\nint f() { return " + sum + "; }\n";
}

double heapMegabytes() { return double(mallinfo2().uordblks) / (1 << 20); }

// Loads `xml` once per iteration; the heap held by the loaded system is
// measured on the last one, before it is freed.
void load(benchmark::State &state, const std::string &xml) {
  const double before = heapMegabytes();
  double held = 0;
  for (auto _ : state) {
    ZOLT::TimedAutomataSystem system;
    ErrorHandler errors;
    ZOLT::loadXmlModelFromMemory(xml.c_str(), &errors, &system, true);
    benchmark::DoNotOptimize(errors.hasErrors());
    held = heapMegabytes() - before;
  }
  state.counters["heap_MB"] = held;
  state.counters["model_KB"] = double(xml.size()) / 1024;
}

void BM_DeclarationOf11MB(benchmark::State &state) {
  load(state, document("/*" + std::string(11u << 20, 'x') + "*/\nint v;\n"));
}
BENCHMARK(BM_DeclarationOf11MB)->Unit(benchmark::kMillisecond);

void BM_ConstantChain(benchmark::State &state) {
  load(state, document(constantChain(int(state.range(0)), "0")));
}
BENCHMARK(BM_ConstantChain)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_ConstantChainWithoutValues(benchmark::State &state) {
  load(state, document(constantChain(int(state.range(0)), "1 / 0")));
}
BENCHMARK(BM_ConstantChainWithoutValues)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_DoublingRecordConstants(benchmark::State &state) {
  load(state, document(recordChain(int(state.range(0)))));
}
BENCHMARK(BM_DoublingRecordConstants)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_FunctionChain(benchmark::State &state) {
  load(state, document(functionChain(int(state.range(0)))));
}
BENCHMARK(BM_FunctionChain)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DeepSum(benchmark::State &state) { load(state, document(deepSum(int(state.range(0))))); }
BENCHMARK(BM_DeepSum)->Arg(200000)->Unit(benchmark::kMillisecond);

// One comment, processing instruction or CDATA section of `megabytes` MB
// before the root element, in the document type or in the declaration.
// Once such markup passed 10 MB, the reader's parser rescanned it at every
// few hundred bytes it was fed (a CDATA section with '>' in it long before):
// 12 MB took minutes. The time must grow linearly with the size.
enum Markup { kComment, kInstruction, kCdata };
enum Place { kBeforeRoot, kDocumentType, kDeclaration };

std::string markupDocument(Markup markup, Place place, int megabytes) {
  const std::string body(size_t(megabytes) << 20, 'x');
  std::string text;
  if (markup == kComment)
    text = "<!--" + body + "-->";
  else if (markup == kInstruction)
    text = "<?note " + body + "?>";
  else
    text = "<![CDATA[/*" + body + "*/]]>";
  const std::string model = "<nta>\n<declaration>int v;" +
                            std::string(place == kDeclaration ? text : "") +
                            "</declaration>\n<template><name>P</name><location id=\"id0\"/>"
                            "<init ref=\"id0\"/></template>\n<system>system P;</system>\n</nta>\n";
  if (place == kBeforeRoot)
    return text + "\n" + model;
  if (place == kDocumentType)
    return "<!DOCTYPE nta [" + text + "]>\n" + model;
  return model;
}

void BM_XmlMarkup(benchmark::State &state) {
  static const char *const markups[] = {"comment", "instruction", "CDATA section"};
  static const char *const places[] = {"before the root", "in the document type",
                                       "in the declaration"};
  const auto markup = Markup(state.range(0));
  const auto place = Place(state.range(1));
  state.SetLabel(std::string(markups[markup]) + " " + places[place]);
  load(state, markupDocument(markup, place, int(state.range(2))));
}
BENCHMARK(BM_XmlMarkup)
    ->ArgNames({"markup", "place", "MB"})
    ->ArgsProduct({{kComment, kInstruction},
                   {kBeforeRoot, kDocumentType, kDeclaration},
                   {12, 20, 100}})
    ->ArgsProduct({{kCdata}, {kDeclaration}, {12, 20, 100}})
    ->Unit(benchmark::kMillisecond);

} // namespace
