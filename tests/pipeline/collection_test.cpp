/*
 * Exercises ConnectableCollection, AbstractFilter and CompoundFilter with stages that log every
 * call into one shared vector, so each test compares the whole call order at once. The collection
 * broadcasts activate, reset and setProperty to its members from newest to oldest. When it is
 * destroyed, it deletes them in that same order. A filter passes items to whatever output was
 * connected, and the compound stage wires its inner stages in activate before it forwards the
 * broadcast.
 */
#include "pipeline/collection.h"
#include "pipeline/keys.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A stage that writes every call it receives to a shared log.
struct Recorder : pipeline::AbstractFilter<int, int> {
  // The log must outlive the stage, since the destructor still writes to it.
  Recorder(Log *log, std::string name) : log(log), name(std::move(name)) {}
  ~Recorder() override { log->push_back("delete " + name); }
  void activate() override { log->push_back("activate " + name); }
  void reset() override { log->push_back("reset " + name); }
  void setProperty(const char *key, void *value) override {
    // Compares pointers, not text, so only the STOP key object itself matches.
    if (key == pipeline::keys::STOP) {
      log->push_back("stop " + name);
      *static_cast<bool *>(value) = true;
    } else {
      log->push_back("ignore " + name);
    }
  }
  bool put(int *item) override {
    log->push_back("put " + name);
    // Only the last stage of a chain throws, so a negative item is first forwarded through every
    // earlier stage.
    if (*item < 0 && !output)
      throw std::runtime_error("negative"); // at the chain end
    // With no output connected, put just reports success.
    return output ? output->put(item) : true;
  }
  Log *log;
  std::string name;
};

// A buffer, held through the same Connectable as any other member.
struct IntBuffer : pipeline::Buffer<int, int> {
  explicit IntBuffer(Log *log) : log(log) {}
  ~IntBuffer() override { log->push_back("delete buffer"); }
  void activate() override { log->push_back("activate buffer"); }
  bool put(int *item) override {
    items.push_back(*item);
    return true;
  }
  bool get(int &out) override {
    if (items.empty())
      return false;
    // Items come back newest first, in stack order.
    out = items.back();
    items.pop_back();
    return true;
  }
  size_t size() const override { return items.size(); }
  Log *log;
  std::vector<int> items;
};

TEST(ConnectableCollection, BroadcastsAndDeletesNewestFirst) {
  Log log;
  {
    pipeline::ConnectableCollection c;
    c.add(new Recorder(&log, "A"));
    // A null member is not counted and logs nothing, so size is 3.
    c.add(nullptr);
    c.add(new Recorder(&log, "B"));
    c.add(new Recorder(&log, "C"));
    EXPECT_EQ(3u, c.size());
    c.activate();
    c.reset();
    bool stop = false;
    // Each member sets the flag, newest first.
    c.setProperty(pipeline::keys::STOP, &stop);
    EXPECT_TRUE(stop);
  }
  EXPECT_EQ((Log{"activate C", "activate B", "activate A", "reset C", "reset B", "reset A",
                 "stop C", "stop B", "stop A", "delete C", "delete B", "delete A"}),
            log);
}

TEST(ConnectableCollection, EmptyCollectionBroadcastsNothing) {
  pipeline::ConnectableCollection c;
  c.activate();
  c.reset();
  // A null value is harmless here because no member receives the call.
  c.setProperty(pipeline::keys::STOP, nullptr);
  EXPECT_EQ(0u, c.size());
}

TEST(ConnectableCollection, UnknownKeyReachesEveryMemberAndChangesNothing) {
  Log log;
  pipeline::ConnectableCollection c;
  c.add(new Recorder(&log, "A"));
  c.add(new Recorder(&log, "B"));
  bool stop = false;
  // Same characters as keys::STOP at another address, so every Recorder logs "ignore".
  c.setProperty("old-kolmerat:STOP", &stop); // equal text, other address
  c.setProperty(pipeline::keys::REUSE, &stop);
  EXPECT_FALSE(stop);
  EXPECT_EQ((Log{"ignore B", "ignore A", "ignore B", "ignore A"}), log);
}

TEST(ConnectableCollection, HoldsBuffersAndFiltersAlike) {
  Log log;
  {
    pipeline::ConnectableCollection c;
    auto *buffer = new IntBuffer(&log);
    auto *head = new Recorder(&log, "head");
    c.add(buffer);
    c.add(head);
    // The collection does not manage connections; it deletes the buffer last only because the
    // buffer was added first.
    head->connect(buffer);
    c.activate();
    int items[] = {1, 2};
    EXPECT_TRUE(head->put(&items[0]));
    EXPECT_TRUE(head->put(&items[1]));
    EXPECT_EQ(2u, buffer->size());
    int out = 0;
    ASSERT_TRUE(buffer->get(out));
    // 2 comes out first because get pops from the back.
    EXPECT_EQ(2, out);
  }
  EXPECT_EQ((Log{"activate head", "activate buffer", "put head", "put head", "delete head",
                 "delete buffer"}),
            log);
}

// A member that adds another member while a broadcast runs.
struct Spawner : pipeline::Connectable {
  Spawner(pipeline::ConnectableCollection *c, Log *log) : c(c), log(log) {}
  void activate() override {
    log->push_back("activate spawner");
    // The new member misses the activate broadcast that is running, with no "activate late" in the
    // log. It does get the next reset, and first, as the newest member.
    c->add(new Recorder(log, "late"));
  }
  pipeline::ConnectableCollection *c;
  Log *log;
};

TEST(ConnectableCollection, MemberAddedDuringABroadcastIsNotReachedByIt) {
  Log log;
  {
    pipeline::ConnectableCollection c;
    c.add(new Recorder(&log, "A"));
    c.add(new Spawner(&c, &log));
    c.activate();
    c.reset();
  }
  EXPECT_EQ(
      (Log{"activate spawner", "activate A", "reset late", "reset A", "delete late", "delete A"}),
      log);
}

// An exception from a stage passes through; deleting the collection
// afterwards still deletes every stage (LeakSanitizer checks the rest).
TEST(ConnectableCollection, ExceptionPassesThroughAndTeardownStillDeletes) {
  Log log;
  {
    pipeline::ConnectableCollection c;
    auto *a = new Recorder(&log, "A");
    auto *b = new Recorder(&log, "B");
    c.add(a);
    c.add(b);
    a->connect(b);
    int bad = -1;
    // A forwards to B, and B, having no output, throws; the log then shows both stages still
    // deleted.
    EXPECT_THROW(a->put(&bad), std::runtime_error);
  }
  EXPECT_EQ((Log{"put A", "put B", "delete B", "delete A"}), log);
}

TEST(AbstractFilter, UnconnectedOutputIsNullAndDeletionLeavesTheSink) {
  Log log;
  auto *filter = new Recorder(&log, "F");
  EXPECT_EQ(nullptr, filter->getOutput());
  Recorder sink(&log, "S");
  // Connecting through the Generator base sets the same output that getOutput reports.
  pipeline::Generator<int> *generator = filter; // connect through the generator part
  generator->connect(&sink);
  EXPECT_EQ(&sink, filter->getOutput());
  int item = 1;
  EXPECT_TRUE(filter->put(&item));
  // Only "delete F" is logged: the filter does not delete its output.
  delete filter;
  EXPECT_EQ((Log{"put F", "put S", "delete F"}), log);
}

// A compound stage that owns two inner stages and forwards into them.
struct Compound : pipeline::CompoundFilter<int, int> {
  explicit Compound(Log *log)
      : first(new Recorder(log, "inner1")), second(new Recorder(log, "inner2")) {
    collection.add(first);
    collection.add(second);
  }
  void activate() override {
    // The wiring waits until activate because output is set by connect only after construction.
    first->connect(second);
    second->connect(output);
    // The base activate broadcasts to the inner collection, giving inner2 and then inner1.
    CompoundFilter::activate();
  }
  bool put(int *item) override { return first->put(item); }
  Recorder *first;
  Recorder *second;
};

TEST(CompoundFilter, ForwardsBroadcastsAndDeletesItsStagesButNotItsOutput) {
  Log log;
  Recorder downstream(&log, "out");
  {
    Compound compound(&log);
    compound.connect(&downstream);
    compound.activate();
    bool stop = false;
    compound.setProperty(pipeline::keys::STOP, &stop);
    int item = 3;
    // The item travels inner1, inner2, then out.
    EXPECT_TRUE(compound.put(&item));
    compound.reset();
  }
  // No "delete out": the compound deletes its inner stages but not the stage it was connected to.
  EXPECT_EQ((Log{"activate inner2", "activate inner1", "stop inner2", "stop inner1", "put inner1",
                 "put inner2", "put out", "reset inner2", "reset inner1", "delete inner2",
                 "delete inner1"}),
            log);
}

} // namespace
