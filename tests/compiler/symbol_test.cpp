// The compile-time symbol tree built from the declarations of small models.

#include "compiler_fixture.h"

#include "frontend/constants.h"
#include "frontend/declarations.h"

#include <map>
#include <string>

namespace compiler {
namespace testing {
namespace {

class SymbolTree : public CompilerFixture {
protected:
  /// Loads the model and builds the tree of its global frame.
  void build(const std::string &globals, const std::string &parameters = "",
             const std::string &locals = "", const std::string &instantiation = "",
             const std::string &systemLine = "system P;") {
    load(document(globals, templ("P", parameters, locals, location(0, "A")), instantiation,
                  systemLine));
    root = base::Handle<Symbol>(new Symbol());
    root->addFrame(system.getGlobals().frame);
  }

  Symbol *child(Symbol *parent, const std::string &name) {
    for (Symbol *s = parent->getFirstChild(); s; s = s->getNext()) {
      if (s->name == name)
        return s;
    }
    ADD_FAILURE() << "no child " << name;
    return nullptr;
  }

  ZOLT::variable_t *variable(const std::string &name) {
    for (ZOLT::variable_t &v : system.getGlobals().variables) {
      if (v.symbol.getName() == name)
        return &v;
    }
    ADD_FAILURE() << "no variable " << name;
    return nullptr;
  }

  ZOLT::symbol_t frontSymbol(const std::string &name) {
    ZOLT::symbol_t s;
    EXPECT_TRUE(system.getGlobals().frame.resolve(name, s)) << name;
    return s;
  }

  base::Handle<Symbol> root;
};

TEST_F(SymbolTree, ATwoDimensionalArrayCarriesItsInitialiserOnEveryLevel) {
  build("int[0,9] a[2][3] = {{1, 2, 3}, {4, 5, 6}};");
  Symbol *a = child(root.get(), "a");
  ASSERT_NE(a, nullptr);
  ZOLT::variable_t *record = variable("a");
  Symbol *row = a->getFirstChild();
  ASSERT_NE(row, nullptr);
  Symbol *element = row->getFirstChild();
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(row->getNext(), nullptr);
  EXPECT_EQ(element->getFirstChild(), nullptr);
  EXPECT_EQ(row->name, "");
  EXPECT_EQ(element->name, "");
  EXPECT_EQ(element->type.getBase(), ZOLT::type_t::INT);
  for (Symbol *s : {a, row, element}) {
    EXPECT_EQ(s->declaration, record);
    EXPECT_TRUE(s->hasInitialiser);
    EXPECT_EQ(s->initialiser, record->initialiser);
  }
  EXPECT_EQ(a->getSymbol(), frontSymbol("a"));
  EXPECT_EQ(row->parent, a);
  EXPECT_EQ(element->parent, row);
}

TEST_F(SymbolTree, PrefixesPassToElementsAndFields) {
  build("const int c[2] = {1, 2};\n"
        "typedef struct { int x; bool b; } R;\n"
        "meta R m;\n"
        "clock z[3];");
  Symbol *c = child(root.get(), "c");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->getFirstChild()->type.hasPrefix(ZOLT::prefix::CONSTANT));
  Symbol *m = child(root.get(), "m");
  ASSERT_NE(m, nullptr);
  Symbol *x = m->getFirstChild();
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->name, "x");
  EXPECT_TRUE(x->type.hasPrefix(ZOLT::prefix::META));
  EXPECT_EQ(x->frameIndex, 0);
  EXPECT_EQ(m->findField(1)->name, "b");
  EXPECT_EQ(m->findField(2), nullptr);
  // A clock array gets no initialiser anywhere, though it has a record.
  Symbol *z = child(root.get(), "z");
  ASSERT_NE(z, nullptr);
  EXPECT_NE(z->declaration, nullptr);
  EXPECT_FALSE(z->hasInitialiser);
  EXPECT_FALSE(z->getFirstChild()->hasInitialiser);
}

TEST_F(SymbolTree, NamesWithoutCellsGetNoSymbolAndVoidFunctionsAVoidResult) {
  build("typedef int[0,3] small;\nvoid f() { }\nint g() { return 1; }");
  // Type names ("bool", "int", ...), templates and the type name above make
  // nothing; the reference clock comes first.
  Symbol *first = root->getFirstChild();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "t(0)");
  for (Symbol *s = root->getFirstChild(); s; s = s->getNext()) {
    EXPECT_NE(s->name, "small");
    EXPECT_NE(s->name, "int");
  }
  Symbol *f = child(root.get(), "f");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->getFirstChild(), nullptr);
  EXPECT_EQ(f->getFirstChild()->name, "return value");
  EXPECT_EQ(f->getFirstChild()->type.getBase(), ZOLT::type_t::VOID);
  Symbol *g = child(root.get(), "g");
  EXPECT_EQ(g->getFirstChild()->type.getBase(), ZOLT::type_t::INT);
  EXPECT_NE(g->declaration, nullptr);
}

TEST_F(SymbolTree, FindWalksUpFromAProcessAndBoundParametersCarryTheirArgument) {
  build("int g;", "const int id, int &r", "int local;", "Q = P(3, g);", "system Q;");
  Symbol *process = child(root.get(), "Q");
  ASSERT_NE(process, nullptr);
  ZOLT::template_t &t = system.getTemplates().front();
  ZOLT::symbol_t localSymbol;
  ASSERT_TRUE(t.frame.resolve("local", localSymbol));
  Symbol *local = process->find(localSymbol);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->parent, process);
  EXPECT_EQ(root->find(localSymbol), nullptr);
  Symbol *g = process->find(frontSymbol("g"));
  EXPECT_EQ(g, child(root.get(), "g"));

  Symbol *id = child(process, "id");
  Symbol *r = child(process, "r");
  ASSERT_NE(id, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(id->bound);
  EXPECT_TRUE(id->hasInitialiser);
  EXPECT_EQ(id->initialiser.toString(), "3");
  EXPECT_FALSE(id->reference);
  EXPECT_TRUE(r->bound);
  EXPECT_TRUE(r->reference);
  EXPECT_EQ(r->initialiser.toString(), "g");
  EXPECT_EQ(child(process, "A")->type.getBase(), ZOLT::type_t::LOCATION);
}

TEST_F(SymbolTree, AParameterTheInstanceLeavesUnboundHasNoInitialiser) {
  build("", "int a, int b", "", "Q = P(1, 2);", "system Q;");
  Symbol *q = child(root.get(), "Q");
  ASSERT_NE(q, nullptr);
  // The same process bound on its first parameter only.
  auto *full = static_cast<ZOLT::instance_t *>(q->declaration);
  ZOLT::instance_t partial;
  partial.symbol = full->symbol;
  partial.templ = full->templ;
  ZOLT::symbol_t a;
  ASSERT_TRUE(full->templ->frame.resolve("a", a));
  partial.arguments[a] = full->arguments.at(a);
  Symbol holder;
  Symbol *p = holder.addSymbol("Q", full->symbol.getType(), &partial);
  ASSERT_NE(p, nullptr);
  Symbol *first = p->getFirstChild();
  ASSERT_NE(first, nullptr);
  Symbol *second = first->getNext();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->name, "a");
  EXPECT_TRUE(first->bound);
  EXPECT_EQ(first->initialiser.toString(), "1");
  EXPECT_EQ(second->name, "b");
  EXPECT_FALSE(second->bound);
  EXPECT_FALSE(second->hasInitialiser);
  EXPECT_EQ(second->frameIndex, 1);
}

// A hand-built tree over front-end symbols of one frame; nodes are named
// by their path, a symbol recorded twice in one scope by d1 and d2:
//   root: g, x, d1, p, q, d2 (both with symbol d), an unnamed element
//   p:    p.x (same symbol as the root's x), p.l
//   q:    q.l (same symbol as p.l, in a sibling scope)
class SymbolLookup : public ::testing::Test {
protected:
  SymbolLookup() {
    for (const char *name : {"g", "x", "d", "l", "p", "q", "e", "absent"})
      front[name] = frame.addSymbol(name, ZOLT::type_t::INT);
    node["root"] = root.get();
    add("root", "g", "g");
    add("root", "x", "x");
    add("root", "d1", "d");
    add("root", "p", "p");
    add("root", "q", "q");
    add("root", "d2", "d");
    node["element"] = root->addChild("", ZOLT::type_t::INT);
    add("p", "p.x", "x");
    add("p", "p.l", "l");
    add("q", "q.l", "l");
  }

  void add(const std::string &parent, const std::string &path, const char *symbol) {
    Symbol *s = node.at(parent)->addChild(path, ZOLT::type_t::INT);
    s->setSymbol(front.at(symbol));
    node[path] = s;
  }

  /// The node at `path`, null for "none".
  Symbol *at(const std::string &path) { return path == "none" ? nullptr : node.at(path); }

  ZOLT::frame_t frame = ZOLT::frame_t::createFrame();
  std::map<std::string, ZOLT::symbol_t> front;
  base::Handle<Symbol> root{new Symbol()};
  std::map<std::string, Symbol *> node;
};

TEST_F(SymbolLookup, FindResolvesInTheNearestScopeAndTheFirstChildWins) {
  struct Case {
    const char *scope;
    const char *symbol;
    const char *expected;
  };
  const Case cases[] = {
      {"p", "x", "p.x"},                          // an inner record shadows the outer one
      {"p.l", "x", "p.x"},                        // also from further down
      {"root", "x", "x"},                         // the outer one at the root
      {"q", "x", "x"},                            // and from a sibling scope
      {"p.l", "g", "g"},                          // a global from two levels down
      {"p", "l", "p.l"},                          // one symbol in sibling scopes: each its own
      {"q", "l", "q.l"},                          //
      {"root", "l", "none"},                      // never upwards into children
      {"root", "d", "d1"},                        // recorded twice in one scope: the first
      {"q", "d", "d1"},                           //
      {"p", "absent", "none"}, {"p.x", "p", "p"}, // a scope's own symbol, found in its parent
      {"element", "q", "q"},                      // from an unnamed node
  };
  for (const Case &c : cases) {
    EXPECT_EQ(at(c.scope)->find(front.at(c.symbol)), at(c.expected))
        << c.symbol << " from " << c.scope;
  }
  // Unnamed children record no symbol, and the empty handle finds nothing.
  EXPECT_EQ(root->find(ZOLT::symbol_t()), nullptr);
  EXPECT_EQ(at("element")->find(ZOLT::symbol_t()), nullptr);
}

TEST_F(SymbolLookup, SettingASymbolAgainKeepsTheFirstChildInOrder) {
  Symbol *d1 = at("d1");
  Symbol *d2 = at("d2");
  const ZOLT::symbol_t d = front.at("d");
  const ZOLT::symbol_t e = front.at("e");
  // The first d takes another symbol: the second answers for d.
  d1->setSymbol(e);
  EXPECT_EQ(root->find(e), d1);
  EXPECT_EQ(root->find(d), d2);
  // It takes d back: being earlier, it answers again.
  d1->setSymbol(d);
  EXPECT_EQ(root->find(d), d1);
  EXPECT_EQ(root->find(e), nullptr);
  // Clearing the later one leaves the earlier; clearing the earlier one
  // hands over to the later.
  d2->setSymbol(ZOLT::symbol_t());
  EXPECT_EQ(root->find(d), d1);
  d2->setSymbol(d);
  d1->setSymbol(ZOLT::symbol_t());
  EXPECT_EQ(root->find(d), d2);
  EXPECT_TRUE(d1->getSymbol().empty());
}

TEST(SymbolLayout, OffsetsAreRelativeAndSizesCountChildren) {
  Symbol root;
  Symbol *parent = root.addChild("p", ZOLT::type_t::INT);
  parent->setOffset(4);
  Symbol *c = parent->addChild("c", ZOLT::type_t::INT);
  c->setOffset(10);
  EXPECT_EQ(c->offset, 6);
  EXPECT_EQ(c->getOffset(), 10);
  EXPECT_EQ(parent->getOffset(), 4);

  Symbol *array =
      root.addChild("a", ZOLT::type_t::createArray(ZOLT::type_t::INT, ZOLT::type_t::INT));
  array->lower = 2;
  array->upper = 4;
  Symbol *element = array->addChild("", ZOLT::type_t::INT);
  element->size = 3;
  EXPECT_EQ(array->getSize(), 9);
  Symbol *leaf = root.addChild("x", ZOLT::type_t::INT);
  leaf->size = 5;
  EXPECT_EQ(leaf->getSize(), 5);
  EXPECT_EQ(root.getFirstChild(), parent);
  EXPECT_EQ(parent->getNext(), array);
  EXPECT_EQ(array->getNext(), leaf);
}

TEST(SymbolLayout, TwoHundredThousandSiblingsAreReleasedWithoutDeepRecursion) {
  base::Handle<Symbol> root(new Symbol());
  for (int i = 0; i < 200000; ++i)
    root->addChild("v", ZOLT::type_t::INT);
  int count = 0;
  for (Symbol *s = root->getFirstChild(); s; s = s->getNext())
    ++count;
  EXPECT_EQ(count, 200000);
  root = nullptr; // a recursive release would overflow the stack here
  EXPECT_EQ(root.get(), nullptr);
}

} // namespace
} // namespace testing
} // namespace compiler
