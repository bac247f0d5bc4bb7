// Storage of function bodies and layouts of subtrees without cells.

#include "compiler/compiler.h"

#include "base/exceptions.h"
#include "model/variables.h"

#include <algorithm>
#include <climits>
#include <tuple>

namespace compiler {

using ZOLT::type_t;

void Compiler::addVariable(const std::string &prefix, Symbol *symbol) {
  const std::string name = prefix + symbol->name;
  symbol->setOffset(variables->size());
  const type_t &type = symbol->type;
  const type_t base = type.getBase();

  if (symbol->reference) {
    // Holds the absolute cell number of the argument.
    variables->addStatic(name, 0, INT32_MAX);
    layoutReferenced(symbol);
  } else if (base == type_t::ARRAY) {
    std::tie(symbol->lower, symbol->upper) = evaluateRange(type.getArraySize());
    Symbol *element = symbol->getFirstChild();
    if (element) {
      for (int64_t i = symbol->lower; i <= symbol->upper; ++i)
        addVariable(elementName(name, static_cast<int32_t>(i)), element);
    }
  } else if (base == type_t::RECORD) {
    for (Symbol *field = symbol->getFirstChild(); field; field = field->getNext())
      addVariable(name + ".", field);
  } else if (base == type_t::INT || base == type_t::SCALAR) {
    const std::pair<int32_t, int32_t> range = evaluateRange(type);
    variables->addStatic(name, range.first, std::max(range.first, range.second));
  } else if (base == type_t::BOOL) {
    variables->addStatic(name, 0, 1);
  } else {
    throw Bug("Cannot add variable");
  }
  symbol->size = variables->size() - symbol->getOffset();
}

void Compiler::computeLayout(Symbol *symbol) {
  const type_t base = symbol->type.getBase();
  if (base == type_t::CLOCK || base == type_t::CHANNEL || base == type_t::INT ||
      base == type_t::SCALAR || base == type_t::BOOL || base == type_t::LOCATION) {
    symbol->size = 1;
  } else if (base == type_t::RECORD) {
    symbol->size = 0;
    for (Symbol *field = symbol->getFirstChild(); field; field = field->getNext()) {
      computeLayout(field);
      field->offset = symbol->size;
      symbol->size += field->size;
    }
  } else if (base == type_t::ARRAY) {
    Symbol *element = symbol->getFirstChild();
    std::tie(symbol->lower, symbol->upper) = evaluateRange(symbol->type.getArraySize());
    symbol->offset = 0;
    symbol->size = 0;
    if (element) {
      computeLayout(element);
      element->offset = 0;
      symbol->size = (symbol->upper - symbol->lower + 1) * element->size;
    }
  }
}

void Compiler::layoutReferenced(Symbol *symbol) {
  // What the reference points to needs the layout of a whole value: field
  // offsets of a record and the index range of an array. Laying out the
  // children one by one would leave every field at offset 0 and the range
  // unset, so fields and elements reached through the reference would be
  // addressed wrongly. The reference cell keeps its own offset.
  const int32_t offset = symbol->offset;
  computeLayout(symbol);
  symbol->offset = offset;
}

} // namespace compiler
