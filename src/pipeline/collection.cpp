#include "pipeline/collection.h"

namespace pipeline {

ConnectableCollection::~ConnectableCollection() {
  while (!members.empty()) {
    Connectable *newest = members.back();
    members.pop_back();
    delete newest;
  }
}

void ConnectableCollection::add(Connectable *element) {
  if (!element)
    return;
  try {
    members.push_back(element);
  } catch (...) {
    delete element;
    throw;
  }
}

// By index, so that a member added during the broadcast (at the end) is
// skipped and nothing is invalidated.
void ConnectableCollection::activate() {
  for (size_t i = members.size(); i-- > 0;)
    members[i]->activate();
}

void ConnectableCollection::reset() {
  for (size_t i = members.size(); i-- > 0;)
    members[i]->reset();
}

void ConnectableCollection::setProperty(const char *key, void *value) {
  for (size_t i = members.size(); i-- > 0;)
    members[i]->setProperty(key, value);
}

} // namespace pipeline
