// Tests of the DBM lists: zone subtraction (pieces checked against a point
// oracle and exact inclusion tests), node recycling and allocation failure,
// and the set operations on lists.
#include "dbm/dbm_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <random>
#include <vector>

#include "dbm/dbm.h"
#include "dbm/dbm_oracle.h"
#include "dbm_encoding_zones.h"

namespace {

using enc_test::Bound;
using enc_test::make_zone;
using enc_test::Zone;
using Point = std::vector<int64_t>;

int32_t le(int32_t c) { return dbm_weak(c); }
int32_t lt(int32_t c) { return dbm_strict(c); }
// lower(c, lo) encodes x_c >= lo as the entry [0][c] with (<=, -lo), since 0 - x_c <= -lo;
// upper(c, hi) encodes x_c <= hi as [c][0] with (<=, hi). For example, lower(1, 2) is {0, 1,
// dbm_weak(-2)}.
Bound lower(uint32_t c, int32_t lo) { return Bound{0, c, le(-lo)}; }
Bound upper(uint32_t c, int32_t hi) { return Bound{c, 0, le(hi)}; }

// The node allocator of the test owners: fails once its budget is spent, and
// counts what it allocated and freed.
int g_budget = -1; // negative: no limit
// Only successful allocations and releases are counted; each Lists constructor resets both, and
// its destructor requires them to be equal.
int g_allocated = 0;
int g_released = 0;

// A budget of k lets exactly k allocations through and then fails every later one. With budget 2,
// the counter goes 2 to 1 to 0 and the third request returns null without being counted. A
// negative budget never fails.
void *budget_allocate(size_t bytes) {
  if (g_budget == 0)
    return nullptr;
  if (g_budget > 0)
    --g_budget;
  ++g_allocated;
  return std::malloc(bytes);
}
void counted_release(void *node) {
  ++g_released;
  std::free(node);
}

// An owner and the lists made with it; at the end every node goes back and
// is freed, and none may be missing.
class Lists {
public:
  // The constructor resets the shared counters and sets the budget. The tests therefore create
  // their operands with make first and set g_budget only afterwards, so that only the allocations
  // of the operation under test are limited.
  explicit Lists(uint32_t dim, int budget = -1) : owner(dbm_list_owner(dim)), dim(dim) {
    g_budget = budget;
    g_allocated = g_released = 0;
    owner.allocateNode = budget_allocate;
    owner.releaseNode = counted_release;
  }
  // The held chains go back to the owner before dbm_list_free_all runs, so every node the test
  // produced reaches counted_release. Any node that an operation kept or dropped leaves g_released
  // short and fails the check.
  ~Lists() {
    for (DbmList &list : lists_)
      dbm_list_free_chain(&owner, list.first);
    dbm_list_free_all(&owner);
    EXPECT_EQ(g_allocated, g_released) << "nodes lost";
    // The budget is reset here so that a limit set inside one test cannot leak into the next Lists
    // or into code that runs after the block.
    g_budget = -1;
  }
  // Copying is forbidden because the destructor frees every held chain, so a copy would free the
  // same nodes a second time.
  Lists(const Lists &) = delete;
  Lists &operator=(const Lists &) = delete;

  // A list holding copies of the zones, in this order.
  DbmList *make(const std::vector<Zone> &zones) {
    // lists_ is a deque, so push_back keeps earlier elements in place and every DbmList pointer
    // already handed out stays valid.
    lists_.push_back(DbmList{nullptr, dim});
    DbmList *list = &lists_.back();
    // The zones are walked backwards and each node is pushed at the front, so the list ends up in
    // vector order. For {A, B}, B is pushed first, giving [B], then A, giving [A, B].
    for (auto z = zones.rbegin(); z != zones.rend(); ++z) {
      // Each call builds a one-member list whose first node is spliced into this list; only that
      // node is kept.
      DbmListNode *node = dbm_list_from_dbm(z->data(), dim, &owner).first;
      node->next = list->first;
      list->first = node;
    }
    return list;
  }
  // A list over a result chain.
  DbmList *adopt(DbmListNode *chain) {
    // Every operation result is adopted so that the destructor frees it. The failure tests also
    // adopt a null result, which is then an empty list.
    lists_.push_back(DbmList{chain, dim});
    return &lists_.back();
  }

  DbmListOwner owner;
  uint32_t dim;

private:
  std::deque<DbmList> lists_;
};

std::vector<Zone> zones_of(const DbmList *list) {
  std::vector<Zone> zones;
  // The member count is multiplied in size_t, and each member's dim * dim entries are copied out
  // in chain order.
  const size_t n = static_cast<size_t>(list->dim) * list->dim;
  for (const DbmListNode *m = list->first; m; m = m->next) {
    zones.emplace_back(dbm_list_zone(m), dbm_list_zone(m) + n);
  }
  return zones;
}

// The owner's free chain is counted without taking any node from it. The failure tests compare
// this count with the number of nodes allocated during the failed call.
uint32_t free_nodes(const DbmListOwner &owner) {
  uint32_t n = 0;
  for (const DbmListNode *m = owner.freeChain; m; m = m->next)
    ++n;
  return n;
}

bool in_zone(const Zone &z, uint32_t dim, const Point &p) {
  return dbm_oracle::contains(z, dim, p);
}
// A point is in the union when some member contains it; an empty list therefore contains no point.
bool in_union(const std::vector<Zone> &zones, uint32_t dim, const Point &p) {
  for (const Zone &z : zones) {
    if (in_zone(z, dim, p))
      return true;
  }
  return false;
}

// Points on the quarter grid near the constants of the zones, corners included.
std::vector<Point> sample_points(std::mt19937 &rng, uint32_t dim, int32_t limit, int n) {
  std::vector<Point> points;
  // The flag alternates with k, so half the points are drawn with it set and half without.
  for (int k = 0; k < n; ++k)
    points.push_back(dbm_oracle::random_point(rng, dim, limit, k % 2));
  return points;
}

// The pieces of `zone` minus `subtrahends` are non-empty, closed, inside the
// zone, outside every subtrahend and pairwise disjoint (exact tests), and
// the sampled points of the difference all lie in some piece.
void expect_difference(const Zone &zone, const std::vector<Zone> &subtrahends,
                       const std::vector<Zone> &pieces, uint32_t dim,
                       const std::vector<Point> &points) {
  // Each piece is checked exactly: it is non-empty, closed, inside the zone and disjoint from
  // every subtrahend. Pairs are tested only with l > k, so each pair is checked once.
  for (size_t k = 0; k < pieces.size(); ++k) {
    const Zone &p = pieces[k];
    // ASSERT returns from this helper, so an empty piece stops the checks of that call before the
    // inclusion and disjointness tests run on it.
    ASSERT_FALSE(dbm_is_empty(p.data(), dim)) << "piece " << k;
    EXPECT_TRUE(dbm_is_closed(p.data(), dim)) << "piece " << k;
    EXPECT_TRUE(dbm_oracle::included(p, zone, dim)) << "piece " << k;
    for (const Zone &s : subtrahends)
      EXPECT_TRUE(dbm_oracle::disjoint(p, s, dim)) << "piece " << k;
    for (size_t l = k + 1; l < pieces.size(); ++l) {
      EXPECT_TRUE(dbm_oracle::disjoint(p, pieces[l], dim)) << "pieces " << k << ", " << l;
    }
  }
  // Only completeness is left to sampling: a point in the zone and outside every subtrahend must
  // lie in some piece. The converse already follows from the exact tests above.
  for (const Point &q : points) {
    if (in_zone(zone, dim, q) && !in_union(subtrahends, dim, q)) {
      EXPECT_TRUE(in_union(pieces, dim, q)) << "a point of the difference is missing";
    }
  }
}

// ---------------------------------------------------------------------------
// Zone minus list

TEST(DbmMinusList, EdgeCases) {
  // The zone a is 1 <= x1 <= 4 with x2 <= 6; the zone disjoint, x1 >= 5, cannot meet it because x1
  // <= 4.
  const Zone a = make_zone(3, {lower(1, 1), upper(1, 4), upper(2, 6)});
  const Zone disjoint = make_zone(3, {lower(1, 5)});
  struct Case {
    const char *name;
    std::vector<Zone> list;
    std::vector<Zone> expected;
  } cases[] = {
      {"empty list", {}, {a}},
      {"the zone itself", {a}, {}},
      {"a disjoint zone", {disjoint}, {a}},
      {"itself among others", {disjoint, a, disjoint}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Lists lists(3);
    // ok starts at -1, so EXPECT_EQ(ok, 1) shows that the call really wrote it. For an empty case
    // list, make gives a null first node.
    int ok = -1;
    DbmList *result =
        lists.adopt(dbm_minus_list(a.data(), lists.make(c.list)->first, 3, &ok, &lists.owner));
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(zones_of(result), c.expected);
  }
}

TEST(DbmMinusList, DimensionOneIsAlwaysEmpty) {
  Lists lists(1);
  const Zone z = make_zone(1, {});
  int ok = -1;
  // With only the reference clock, the result is null both with no subtrahend and with the zone
  // itself subtracted. Here a null chain is not a failure; ok = 1 tells the two apart.
  EXPECT_EQ(dbm_minus_list(z.data(), nullptr, 1, &ok, &lists.owner), nullptr);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(dbm_minus_list(z.data(), lists.make({z})->first, 1, &ok, &lists.owner), nullptr);
  EXPECT_EQ(ok, 1);
}

TEST(DbmMinusList, PiecesComeInReverseOrderOfTheCuttingConstraints) {
  Lists lists(2);
  int ok;
  const Zone init = make_zone(2, {});
  // Minus x1 <= 3: the one zone x1 > 3.
  DbmList *above = lists.adopt(dbm_minus_list(
      init.data(), lists.make({make_zone(2, {upper(1, 3)})})->first, 2, &ok, &lists.owner));
  // x1 > 3 is the single entry [0][1] = (<, -3), which is the complement of x1 <= 3 within the
  // free zone.
  EXPECT_EQ(zones_of(above), std::vector<Zone>{make_zone(2, {Bound{0, 1, lt(-3)}})});
  // Minus 1 <= x1 <= 2: [0][1] cuts first (x1 < 1), then [1][0] (x1 > 2).
  DbmList *outside = lists.adopt(
      dbm_minus_list(init.data(), lists.make({make_zone(2, {lower(1, 1), upper(1, 2)})})->first, 2,
                     &ok, &lists.owner));
  // The list reads x1 > 2 first and x1 < 1 second, which is the reverse of the order in which the
  // two cuts were made.
  EXPECT_EQ(zones_of(outside), (std::vector<Zone>{make_zone(2, {Bound{0, 1, lt(-2)}}),
                                                  make_zone(2, {Bound{1, 0, lt(1)}})}));
}

TEST(DbmMinusList, DisjointZonesThatPassThePairTest) {
  // x1 >= 2 and x2 <= x3 against x1 <= x2 and x3 <= 1: empty together only
  // through the cycle x1 <= x2 <= x3 <= 1 < 2 <= x1, which no pair of
  // entries shows.
  const uint32_t dim = 4;
  // The zone a is x1 <= x2 with x3 <= 1, and b is x1 >= 2 with x2 <= x3. Only the chain through
  // all three clocks shows that they are empty together.
  const Zone a = make_zone(dim, {Bound{1, 2, le(0)}, upper(3, 1)});
  const Zone b = make_zone(dim, {lower(1, 2), Bound{2, 3, le(0)}});
  // The pair test answers 1 even though the oracle finds the zones disjoint. Both dbm_minus_list
  // and dbm_list_intersects must still answer exactly below.
  ASSERT_EQ(dbm_have_intersection(a.data(), b.data(), dim), 1);
  ASSERT_TRUE(dbm_oracle::disjoint(a, b, dim));
  std::mt19937 rng(3);
  const std::vector<Point> points = sample_points(rng, dim, 4, 400);
  // Both orders are run. Because the zones are disjoint, each difference is the whole first zone,
  // so at least one piece must come back.
  for (const auto &pair : {std::make_pair(a, b), std::make_pair(b, a)}) {
    Lists lists(dim);
    int ok;
    DbmList *list = lists.make({pair.second});
    DbmList *pieces =
        lists.adopt(dbm_minus_list(pair.first.data(), list->first, dim, &ok, &lists.owner));
    ASSERT_EQ(ok, 1);
    ASSERT_NE(pieces->first, nullptr);
    expect_difference(pair.first, {pair.second}, zones_of(pieces), dim, points);
    EXPECT_EQ(dbm_list_intersects(list, pair.first.data()), 0);
  }
}

TEST(DbmMinusList, RandomDifferencesAgreeWithThePointOracle) {
  std::mt19937 rng(1203);
  for (uint32_t dim : {2u, 3u, 4u, 5u}) {
    // The points are drawn once per dimension and reused for all 40 rounds of that dimension.
    const std::vector<Point> points = sample_points(rng, dim, 7, 300);
    for (int round = 0; round < 40; ++round) {
      const Zone a = enc_test::random_zone(rng, dim, 6);
      std::vector<Zone> list;
      const int n = std::uniform_int_distribution<int>(1, 4)(rng);
      // Odd k gives a subzone of a, so something is certainly cut away; even k gives an unrelated
      // zone, which may miss a entirely.
      for (int k = 0; k < n; ++k) {
        // Some subtrahends inside a, some anywhere.
        list.push_back(k % 2 ? enc_test::random_subzone(rng, a, dim, 6)
                             : enc_test::random_zone(rng, dim, 6));
      }
      Lists lists(dim);
      int ok = -1;
      DbmList *pieces =
          lists.adopt(dbm_minus_list(a.data(), lists.make(list)->first, dim, &ok, &lists.owner));
      ASSERT_EQ(ok, 1);
      SCOPED_TRACE(::testing::Message() << "dim " << dim << " round " << round);
      expect_difference(a, list, zones_of(pieces), dim, points);
    }
  }
}

TEST(DbmMinusList, OneSubtrahendCutsAtMostAlongItsGraph) {
  std::mt19937 rng(99);
  const uint32_t dim = 4;
  for (int round = 0; round < 50; ++round) {
    const Zone a = enc_test::random_zone(rng, dim, 6);
    const Zone b = enc_test::random_zone(rng, dim, 6);
    uint32_t bits;
    // The number of pieces may not exceed the count that dbm_analyze_minimal_graph returns for b;
    // bits is only an output of that call.
    const uint32_t graph = dbm_analyze_minimal_graph(b.data(), dim, &bits);
    Lists lists(dim);
    int ok;
    DbmList *pieces =
        lists.adopt(dbm_minus_list(a.data(), lists.make({b})->first, dim, &ok, &lists.owner));
    EXPECT_LE(dbm_list_length(pieces), graph);
  }
}

TEST(DbmMinusList, AFailedNodeGivesEveryNodeBack) {
  const uint32_t dim = 3;
  const Zone a = make_zone(dim, {});
  const std::vector<Zone> list = {make_zone(dim, {lower(1, 1), upper(1, 2), upper(2, 3)}),
                                  make_zone(dim, {lower(2, 4), Bound{1, 2, le(1)}}),
                                  make_zone(dim, {upper(1, 6)})};
  int needed;
  {
    Lists lists(dim);
    DbmList *l = lists.make(list);
    // before is read after make, so the nodes of the subtrahends are not counted in needed.
    const int before = g_allocated;
    int ok;
    lists.adopt(dbm_minus_list(a.data(), l->first, dim, &ok, &lists.owner));
    ASSERT_EQ(ok, 1);
    needed = g_allocated - before;
  }
  // More than three allocations are required, so the loop below makes the call fail at several
  // different steps.
  ASSERT_GT(needed, 3);
  // A budget of k lets the first k allocations succeed and fails the (k+1)-th. Budgets 0 to needed
  // - 1 therefore put the failure at each allocation in turn.
  for (int budget = 0; budget < needed; ++budget) {
    SCOPED_TRACE(budget);
    Lists lists(dim);
    DbmList *l = lists.make(list);
    g_budget = budget;
    const int before = g_allocated;
    int ok = -1;
    EXPECT_EQ(dbm_minus_list(a.data(), l->first, dim, &ok, &lists.owner), nullptr);
    EXPECT_EQ(ok, 0);
    // Every node the call obtained before failing must be parked on the owner's free chain. With
    // budget 2, two nodes were allocated and exactly two are expected there.
    EXPECT_EQ(free_nodes(lists.owner), static_cast<uint32_t>(g_allocated - before));
    EXPECT_EQ(zones_of(l), list); // the subtrahends are untouched
  }
}

// Every list operation that takes nodes, failing at each allocation it
// makes in turn: it reports the failure, hands back a null result, leaves
// its operands as they were (where it promises to) and loses no node.
struct ListOperation {
  const char *name;
  // Runs on a and b (c is a spare list of b's members to change); returns
  // the ok flag. A new chain goes to *result.
  std::function<int(Lists &, DbmList *a, const DbmList *b, DbmList *c, DbmListNode **result)> run;
  // All entries below set keepsA to true, so a is compared with listA after every failed run.
  bool keepsA; // a is unchanged after a failure
};

TEST(DbmListNodes, EveryOperationSurvivesAFailedAllocationAtEveryStep) {
  const uint32_t dim = 3;
  const std::vector<Zone> listA = {make_zone(dim, {upper(1, 4), upper(2, 4)}),
                                   make_zone(dim, {lower(1, 2), upper(1, 6), lower(2, 1)}),
                                   make_zone(dim, {lower(2, 3), Bound{1, 2, le(1)}})};
  const std::vector<Zone> listB = {make_zone(dim, {lower(1, 1), upper(1, 3)}),
                                   make_zone(dim, {lower(2, 2), upper(2, 5), upper(1, 5)})};
  const Zone zone = make_zone(dim, {lower(1, 1), upper(1, 5), upper(2, 3)});
  // Every lower-bound entry of `later` strictly below that of `zone` (its
  // lower bounds higher), and the two meet: pushed.
  const Zone later = make_zone(dim, {lower(1, 2), lower(2, 1), upper(1, 5), upper(2, 3)});

  // Each entry needs operands that force it to allocate; the loop asserts at least one allocation
  // per entry.
  const ListOperation operations[] = {
      {"minus_zone",
       [&](Lists &l, DbmList *a, const DbmList *, DbmList *, DbmListNode **r) {
         int ok = -1;
         *r = dbm_list_minus_zone(a, zone.data(), &ok, &l.owner);
         return ok;
       },
       true},
      {"minus_list",
       [&](Lists &l, DbmList *a, const DbmList *b, DbmList *, DbmListNode **r) {
         int ok = -1;
         *r = dbm_list_minus_list(a, b, &ok, &l.owner);
         return ok;
       },
       true},
      {"relation_zone",
       [&](Lists &l, DbmList *a, const DbmList *, DbmList *, DbmListNode **) {
         int ok = -1;
         const int relation = dbm_list_relation_zone(a, zone.data(), &ok, &l.owner);
         // Calls that return an answer rather than a chain must answer 0 on failure. A nonzero
         // answer with ok == 0 is mapped to -2, so the EXPECT_EQ against 0 below reports it.
         return ok == 0 && relation != 0 ? -2 : ok; // failure answers 0
       },
       true},
      {"included",
       [&](Lists &l, DbmList *a, const DbmList *b, DbmList *, DbmListNode **) {
         int ok = -1;
         const int included = dbm_list_included(b, a, &ok, &l.owner);
         return ok == 0 && included != 0 ? -2 : ok;
       },
       true},
      {"equal_sets",
       [&](Lists &l, DbmList *a, const DbmList *b, DbmList *, DbmListNode **) {
         int ok = -1;
         const int equal = dbm_list_equal_sets(a, b, &ok, &l.owner);
         return ok == 0 && equal != 0 ? -2 : ok;
       },
       true},
      {"remove_covered",
       [&](Lists &l, DbmList *a, const DbmList *, DbmList *, DbmListNode **) {
         return dbm_list_remove_covered(a, &l.owner);
       },
       true},
      {"past_minus",
       [&](Lists &l, DbmList *a, const DbmList *b, DbmList *, DbmListNode **) {
         return dbm_list_past_minus(a, b, &l.owner);
       },
       true},
      {"prepend_zero",
       [&](Lists &l, DbmList *a, const DbmList *, DbmList *, DbmListNode **) {
         return dbm_list_prepend_zero(a, &l.owner);
       },
       true},
      {"prepend_init",
       [&](Lists &l, DbmList *a, const DbmList *, DbmList *, DbmListNode **) {
         return dbm_list_prepend_init(a, &l.owner);
       },
       true},
      {"push_conditional",
       [&](Lists &l, DbmList *a, const DbmList *, DbmList *, DbmListNode **) {
         return dbm_list_push_conditional(a, later.data(), zone.data(), &l.owner);
       },
       true},
      {"union_copy",
       [&](Lists &l, DbmList *a, const DbmList *b, DbmList *, DbmListNode **) {
         return dbm_list_union_copy(a, b, &l.owner);
       },
       true},
      {"copy",
       [&](Lists &l, DbmList *a, const DbmList *, DbmList *, DbmListNode **r) {
         int ok = -1;
         *r = dbm_list_copy(a, &ok, &l.owner);
         return ok;
       },
       true},
      {"copy_into", // a into a list of b's two members: one node more
       [&](Lists &l, DbmList *a, const DbmList *, DbmList *c, DbmListNode **) {
         return dbm_list_copy_into(c, a, &l.owner);
       },
       true},
      {"intersect_zone",
       [&](Lists &l, DbmList *a, const DbmList *, DbmList *, DbmListNode **r) {
         int ok = -1;
         *r = dbm_list_intersect_zone(zone.data(), a, &ok, &l.owner);
         return ok;
       },
       true},
      {"intersect_list",
       [&](Lists &l, DbmList *a, const DbmList *b, DbmList *, DbmListNode **r) {
         int ok = -1;
         *r = dbm_list_intersect_list(a, b, &ok, &l.owner);
         return ok;
       },
       true},
      {"intersect_in_place",
       [&](Lists &l, DbmList *a, const DbmList *b, DbmList *, DbmListNode **) {
         return dbm_list_intersect_in_place(a, b, &l.owner);
       },
       true},
  };

  // Each operation is first run with no limit to learn how many nodes it needs, then rerun once
  // for each possible failing allocation.
  for (const ListOperation &op : operations) {
    SCOPED_TRACE(op.name);
    // How many nodes the operation allocates when nothing fails.
    int needed;
    {
      // A fresh Lists for every run gives identical operands and counters that start at zero.
      Lists lists(dim);
      DbmList *a = lists.make(listA);
      const DbmList *b = lists.make(listB);
      DbmList *c = lists.make(listB);
      DbmListNode *result = nullptr;
      const int before = g_allocated;
      // Without a budget the operation must succeed; its result is adopted so the destructor can
      // account for its nodes.
      ASSERT_EQ(op.run(lists, a, b, c, &result), 1);
      lists.adopt(result);
      needed = g_allocated - before;
    }
    // An operation that allocates nothing would make the budget loop run zero times and prove
    // nothing.
    ASSERT_GE(needed, 1) << "the operands must make the operation allocate";
    for (int budget = 0; budget < needed; ++budget) {
      SCOPED_TRACE(budget);
      Lists lists(dim);
      DbmList *a = lists.make(listA);
      const DbmList *b = lists.make(listB);
      DbmList *c = lists.make(listB);
      // The budget is set only after a, b and c exist, so the limit counts just the operation's
      // own allocations.
      g_budget = budget;
      DbmListNode *result = nullptr;
      EXPECT_EQ(op.run(lists, a, b, c, &result), 0);
      EXPECT_EQ(result, nullptr);
      lists.adopt(result);
      if (op.keepsA) {
        EXPECT_EQ(zones_of(a), listA);
      }
      // b is const for every operation and must survive each failure; c is handed to copy_into to
      // change, so it is not compared.
      EXPECT_EQ(zones_of(b), listB);
      // ~Lists checks that every node allocated was given back.
    }
  }
}

// Changing the clock set takes its nodes from the new owner: failing there
// leaves the list as it was, and the nodes taken go back to the new owner.
TEST(DbmListNodes, ChangingTheClockSetSurvivesAFailedAllocationAtEveryStep) {
  const Zone z = make_zone(3, {upper(1, 3), lower(2, 1)});
  const std::vector<Zone> members = {z, make_zone(3, {upper(2, 2)}), z};
  // Bit k stands for clock k. The old set holds clocks 0, 1 and 2 and the new set holds 0, 2 and
  // 3, so both have three clocks.
  const uint32_t oldBits = 0b0111, newBits = 0b1101; // drop clock 1, add clock 3
  // Budgets 0, 1 and 2 let that many allocations from the new owner succeed before one fails.
  for (int budget = 0; budget < 3; ++budget) {
    SCOPED_TRACE(budget);
    DbmListOwner newOwner = dbm_list_owner(3);
    newOwner.allocateNode = budget_allocate;
    newOwner.releaseNode = counted_release;
    {
      // This constructor runs after newOwner is set up and resets the counters that both owners
      // share. The destructor's balance therefore also covers newOwner's nodes, which is why
      // dbm_list_free_all(&newOwner) must run inside this block.
      Lists lists(3); // counts the allocations of both owners
      DbmList *l = lists.make(members);
      g_budget = budget;
      uint32_t index[32];
      EXPECT_EQ(dbm_list_change_dimension(l, &oldBits, &newBits, 1, index, &lists.owner, &newOwner),
                0);
      EXPECT_EQ(l->dim, 3u);
      EXPECT_EQ(zones_of(l), members);
      // Exactly the nodes taken before the failing allocation are back on the new owner's free
      // chain, one per allowed allocation.
      EXPECT_EQ(free_nodes(newOwner), uint32_t(budget));
      dbm_list_free_all(&newOwner);
    }
  }
}

TEST(DbmListNodes, NodesAreRecycledThroughTheOwner) {
  const uint32_t dim = 3;
  Lists lists(dim);
  // A node is its header followed by the 3 x 3 matrix entries.
  EXPECT_EQ(lists.owner.nodeSize, sizeof(DbmListNode) + 9 * sizeof(int32_t));
  const Zone z = make_zone(dim, {upper(1, 2)});
  DbmList one = dbm_list_from_dbm(z.data(), dim, &lists.owner);
  ASSERT_NE(one.first, nullptr);
  EXPECT_EQ(one.dim, dim);
  EXPECT_EQ(zones_of(&one), std::vector<Zone>{z});
  DbmListNode *node = one.first;
  dbm_list_free_chain(&lists.owner, one.first);
  // A freed node goes onto the owner's free chain, and dbm_list_take_node hands it back first:
  // g_allocated stays at 1.
  EXPECT_EQ(dbm_list_take_node(&lists.owner), node); // reused, not allocated
  EXPECT_EQ(g_allocated, 1);
  dbm_list_free_chain(&lists.owner, node);
  // With the budget at 0, only the free chain can supply a node. The parked node still comes out,
  // but the next take returns null and dbm_list_from_dbm yields an empty list.
  g_budget = 0;
  EXPECT_EQ(dbm_list_take_node(&lists.owner), node);
  EXPECT_EQ(dbm_list_take_node(&lists.owner), nullptr);
  EXPECT_EQ(dbm_list_from_dbm(z.data(), dim, &lists.owner).first, nullptr);
  // The node goes back so that the destructor's balance of one allocation against one release
  // holds.
  dbm_list_free_chain(&lists.owner, node);
}

// ---------------------------------------------------------------------------
// Set operations on lists, against the point oracle

struct SetFixture {
  explicit SetFixture(uint32_t seed) : rng(seed) {}
  std::mt19937 rng;
  static constexpr uint32_t dim = 3;
  // For n > 1 a subzone of the first member is appended, so random_list(3) yields four zones, one
  // of them inside another.
  std::vector<Zone> random_list(int n) {
    std::vector<Zone> zones;
    for (int k = 0; k < n; ++k)
      zones.push_back(enc_test::random_zone(rng, dim, 5));
    if (n > 1)
      zones.push_back(enc_test::random_subzone(rng, zones[0], dim, 5));
    return zones;
  }
};

TEST(DbmListSets, SubtractionsAndIntersectionsOfLists) {
  SetFixture f(5);
  const uint32_t dim = f.dim;
  const std::vector<Point> points = sample_points(f.rng, dim, 6, 300);
  for (int round = 0; round < 25; ++round) {
    const std::vector<Zone> la = f.random_list(3), lb = f.random_list(2);
    const Zone z = enc_test::random_zone(f.rng, dim, 5);
    Lists lists(dim);
    DbmList *a = lists.make(la);
    DbmList *b = lists.make(lb);
    int ok;

    // Every result is adopted before its zones are read, so the destructor frees all four chains.
    const std::vector<Zone> a_minus_z =
        zones_of(lists.adopt(dbm_list_minus_zone(a, z.data(), &ok, &lists.owner)));
    ASSERT_EQ(ok, 1);
    const std::vector<Zone> a_minus_b =
        zones_of(lists.adopt(dbm_list_minus_list(a, b, &ok, &lists.owner)));
    const std::vector<Zone> z_and_a =
        zones_of(lists.adopt(dbm_list_intersect_zone(z.data(), a, &ok, &lists.owner)));
    const std::vector<Zone> a_and_b =
        zones_of(lists.adopt(dbm_list_intersect_list(a, b, &ok, &lists.owner)));
    for (const Point &p : points) {
      const bool in_a = in_union(la, dim, p), in_b = in_union(lb, dim, p);
      const bool in_z = in_zone(z, dim, p);
      EXPECT_EQ(in_union(a_minus_z, dim, p), in_a && !in_z);
      EXPECT_EQ(in_union(a_minus_b, dim, p), in_a && !in_b);
      EXPECT_EQ(in_union(z_and_a, dim, p), in_z && in_a);
      EXPECT_EQ(in_union(a_and_b, dim, p), in_a && in_b);
    }
    // Result pieces must be non-empty; dbm_list_included is compared below with a_minus_b.empty(),
    // which is valid only under this rule.
    for (const auto *result : {&a_minus_z, &a_minus_b, &z_and_a, &a_and_b}) {
      for (const Zone &piece : *result)
        EXPECT_FALSE(dbm_is_empty(piece.data(), dim));
    }
    EXPECT_EQ(zones_of(a), la); // inputs untouched
    // a is included in b exactly when a minus b has no piece.
    EXPECT_EQ(dbm_list_included(a, b, &ok, &lists.owner), a_minus_b.empty());
    EXPECT_EQ(dbm_list_intersects(a, z.data()), !z_and_a.empty());

    // The in-place intersection runs last because it rewrites a, which all the checks above still
    // read.
    ASSERT_EQ(dbm_list_intersect_in_place(a, b, &lists.owner), 1);
    for (const Point &p : points)
      EXPECT_EQ(in_union(zones_of(a), dim, p), in_union(a_and_b, dim, p));
  }
}

TEST(DbmListSets, ExactRelationsOfUnions) {
  const uint32_t dim = 2;
  // The zones low (x1 <= 3) and high (x1 >= 3) overlap at 3, and their union is the whole of the
  // free zone all.
  const Zone low = make_zone(dim, {upper(1, 3)});
  const Zone high = make_zone(dim, {lower(1, 3)});
  const Zone all = make_zone(dim, {});
  const Zone mid = make_zone(dim, {lower(1, 2), upper(1, 4)});
  Lists lists(dim);
  int ok;
  DbmList *halves = lists.make({low, high});
  DbmList *whole = lists.make({all});
  // The union of two halves is the whole zone, though neither half contains it.
  EXPECT_EQ(dbm_list_relation_zone(halves, all.data(), &ok, &lists.owner), DBM_EQUAL);
  // The answer describes the zone relative to the list. mid lies inside the union of the halves,
  // so the answer is DBM_SUBSET; against the list {mid}, the zone all gives DBM_SUPERSET.
  EXPECT_EQ(dbm_list_relation_zone(halves, mid.data(), &ok, &lists.owner), DBM_SUBSET);
  EXPECT_EQ(dbm_list_relation_zone(lists.make({mid}), all.data(), &ok, &lists.owner), DBM_SUPERSET);
  EXPECT_EQ(dbm_list_relation_zone(lists.make({low}), high.data(), &ok, &lists.owner),
            DBM_DIFFERENT);
  EXPECT_EQ(dbm_list_equal_sets(halves, whole, &ok, &lists.owner), 1);
  EXPECT_EQ(dbm_list_equal_sets(halves, lists.make({low, mid}), &ok, &lists.owner), 0);
  EXPECT_EQ(dbm_list_included(lists.make({low, mid}), halves, &ok, &lists.owner), 1);
  EXPECT_EQ(ok, 1);
  // Single-member tests do not see the cover.
  EXPECT_EQ(dbm_list_some_superset(halves, all.data()), 0);
  // Neither half alone contains mid (2 <= x1 <= 4), but the single member of whole does.
  EXPECT_EQ(dbm_list_some_superset(halves, mid.data()), 0);
  EXPECT_EQ(dbm_list_some_superset(whole, mid.data()), 1);
  EXPECT_EQ(dbm_list_each_included(halves, whole), 1);
  EXPECT_EQ(dbm_list_each_included(whole, halves), 0);
  EXPECT_EQ(dbm_list_relation_union(halves, mid.data()), DBM_DIFFERENT);
  // The answers match the per-member relations of the zone combined: low equals the first half and
  // differs from high, giving DBM_EQUAL | DBM_DIFFERENT.
  EXPECT_EQ(dbm_list_relation_union(halves, low.data()), DBM_EQUAL | DBM_DIFFERENT);
  EXPECT_EQ(dbm_list_relation_union(whole, mid.data()), DBM_SUBSET);
}

TEST(DbmListSets, RemovingIncludedAndCoveredMembers) {
  const uint32_t dim = 2;
  const Zone low = make_zone(dim, {upper(1, 3)});
  const Zone high = make_zone(dim, {lower(1, 3)});
  const Zone mid = make_zone(dim, {lower(1, 2), upper(1, 4)});
  const Zone tiny = make_zone(dim, {lower(1, 1), upper(1, 2)});
  Lists lists(dim);
  DbmList *a = lists.make({tiny, low, mid, high, low});
  // tiny lies inside low and inside mid, and the first low equals the later copy, so both go; mid,
  // high and the second low are left.
  dbm_list_remove_included(a, &lists.owner);
  EXPECT_EQ(zones_of(a), (std::vector<Zone>{mid, high, low})); // the later copy of low stays
  // Removing covered members checks against the union of the others, not single members: mid lies
  // in low together with high.
  ASSERT_EQ(dbm_list_remove_covered(a, &lists.owner), 1);
  EXPECT_EQ(zones_of(a), (std::vector<Zone>{high, low})); // mid lies in low and high

  DbmList *b = lists.make({tiny, high, mid});
  // Only members inside some zone of the second list are removed: tiny lies in low, while high and
  // mid do not.
  dbm_list_remove_included_in(b, lists.make({low}), &lists.owner);
  EXPECT_EQ(zones_of(b), (std::vector<Zone>{high, mid}));
}

TEST(DbmListSets, UnionsKeepOnlyMaximalMembers) {
  const uint32_t dim = 2;
  const Zone low = make_zone(dim, {upper(1, 3)});
  const Zone high = make_zone(dim, {lower(1, 3)});
  const Zone mid = make_zone(dim, {lower(1, 2), upper(1, 4)});
  const Zone tiny = make_zone(dim, {lower(1, 1), upper(1, 2)});
  const Zone all = make_zone(dim, {});
  {
    Lists lists(dim);
    DbmList *a = lists.make({tiny, high});
    DbmList *b = lists.make({low, mid});
    // tiny is dropped because low contains it. b's members move into a, so b is left with no
    // nodes.
    dbm_list_union(a, b, &lists.owner);
    EXPECT_EQ(b->first, nullptr);
    EXPECT_EQ(zones_of(a), (std::vector<Zone>{mid, low, high})); // low replaced tiny
    DbmList *c = lists.make({all});
    // The zone all contains every member of a, so they all go and a becomes {all}; c, the source
    // of the copy, keeps its member.
    ASSERT_EQ(dbm_list_union_copy(a, c, &lists.owner), 1);
    EXPECT_EQ(zones_of(a), std::vector<Zone>{all});
    EXPECT_EQ(zones_of(c), std::vector<Zone>{all});
    // low lies inside all, so this copy adds nothing and a stays {all}.
    ASSERT_EQ(dbm_list_union_copy(a, lists.make({low}), &lists.owner), 1); // already inside
    EXPECT_EQ(zones_of(a), std::vector<Zone>{all});
  }
}

TEST(DbmListSets, CopiesCollapseAndPrepends) {
  const uint32_t dim = 3;
  const Zone z1 = make_zone(dim, {upper(1, 3), lower(2, 1)});
  const Zone z2 = make_zone(dim, {lower(1, 5), upper(2, 2)});
  const Zone z3 = make_zone(dim, {Bound{1, 2, le(0)}, Bound{2, 1, le(0)}});
  Lists lists(dim);
  int ok;
  DbmList *a = lists.make({z1, z2, z3});
  EXPECT_EQ(zones_of(lists.adopt(dbm_list_copy(a, &ok, &lists.owner))), zones_of(a));
  DbmList *big = lists.make({z3, z3, z3, z3});
  // big has four nodes and a three members; afterwards big equals a, so the extra node is not kept
  // as a member.
  ASSERT_EQ(dbm_list_copy_into(big, a, &lists.owner), 1);
  EXPECT_EQ(zones_of(big), zones_of(a));
  DbmList *small = lists.make({z2});
  // small has one node, so copying the three members of a into it needs new nodes.
  ASSERT_EQ(dbm_list_copy_into(small, a, &lists.owner), 1);
  EXPECT_EQ(zones_of(small), zones_of(a));

  // The expected hull is folded pairwise in member order, which the list's convex union must
  // reproduce; an empty list returns 0.
  Zone hull = z1;
  dbm_convex_union(hull.data(), z2.data(), dim);
  dbm_convex_union(hull.data(), z3.data(), dim);
  Zone out(9);
  EXPECT_EQ(dbm_list_convex_union(a, out.data()), 1);
  EXPECT_EQ(out, hull);
  EXPECT_EQ(dbm_list_convex_union(lists.make({}), out.data()), 0);
  dbm_list_collapse(small, &lists.owner);
  EXPECT_EQ(zones_of(small), std::vector<Zone>{hull});

  DbmList *p = lists.make({});
  // Each prepend puts its zone at the front, so the zone prepended later, zero, comes first and
  // init second.
  ASSERT_EQ(dbm_list_prepend_init(p, &lists.owner), 1);
  ASSERT_EQ(dbm_list_prepend_zero(p, &lists.owner), 1);
  // With every entry (<=, 0), all clocks equal 0.
  const Zone zero(9, dbm_LE_ZERO);
  EXPECT_EQ(zones_of(p), (std::vector<Zone>{zero, make_zone(dim, {})}));
  EXPECT_EQ(dbm_list_contains_equal(p, zero.data()), 1);
  EXPECT_EQ(dbm_list_contains_equal(p, z1.data()), 0);
  EXPECT_EQ(dbm_list_length(p), 2u);
  EXPECT_EQ(dbm_list_any_unbounded(p), 1);
  EXPECT_EQ(dbm_list_any_unbounded(lists.make({z1})), 0);
}

TEST(DbmListSets, PushConditionalNeedsLowerBoundsBelowAndAnIntersection) {
  const uint32_t dim = 3;
  const Zone other = make_zone(dim, {lower(1, 2), lower(2, 2), upper(1, 6)});
  const Zone later = make_zone(dim, {lower(1, 3), lower(2, 3)}); // both lower bounds higher
  const Zone tie = make_zone(dim, {lower(1, 3), lower(2, 2)});   // one the same: not strictly
  const Zone apart = make_zone(dim, {lower(1, 7), lower(2, 3)}); // disjoint
  Lists lists(dim);
  DbmList *l = lists.make({});
  for (const Zone *z : {&later, &tie, &apart}) {
    // The call returns 1 whether or not it pushed. later has both lower bounds above those of
    // other and meets it. tie shares x2 >= 2, so its bound is not strictly below. apart needs x1
    // >= 7 against x1 <= 6.
    ASSERT_EQ(dbm_list_push_conditional(l, z->data(), other.data(), &lists.owner), 1);
  }
  EXPECT_EQ(zones_of(l), std::vector<Zone>{later});
}

TEST(DbmListSets, MembersThatBecomeEmptyGoBack) {
  const uint32_t dim = 3;
  const Zone low = make_zone(dim, {upper(1, 3)});
  const Zone high = make_zone(dim, {lower(1, 5)});
  const Zone any = make_zone(dim, {});
  Lists lists(dim);
  DbmList *l = lists.make({low, high, any});
  // Adding x1 >= 4 empties low (x1 <= 3), which is dropped; high already has x1 >= 5; and the free
  // zone any becomes x1 >= 4.
  dbm_list_constrain_one(l, 0, 1, le(-4), &lists.owner); // x1 >= 4
  EXPECT_EQ(zones_of(l), (std::vector<Zone>{high, make_zone(dim, {lower(1, 4)})}));

  l = lists.make({low, high, any});
  const ClockConstraint cs[] = {{1, 0, le(4)}, {2, 0, le(1)}};
  // Adding x1 <= 4 and x2 <= 1 empties high (x1 >= 5), which is dropped; the other two members
  // each gain both bounds.
  dbm_list_constrain_n(l, cs, 2, &lists.owner);
  EXPECT_EQ(zones_of(l), (std::vector<Zone>{make_zone(dim, {upper(1, 3), upper(2, 1)}),
                                            make_zone(dim, {upper(1, 4), upper(2, 1)})}));

  l = lists.make({low, high, any});
  const uint32_t index[] = {0, 2, 1}; // the records' clock 1 is clock 2 here
  const ClockConstraint c1[] = {{1, 0, le(1)}};
  // Through the index, the constraint lands on clock 2 as x2 <= 1. No member bounds x2, so none
  // becomes empty and all three stay.
  dbm_list_constrain_indexed(l, index, c1, 1, &lists.owner);
  EXPECT_EQ(dbm_list_length(l), 3u);

  l = lists.make({low, high, any});
  // Each member is intersected with low: high becomes empty and goes, and both low and any become
  // low.
  dbm_list_intersect(l, low.data(), &lists.owner);
  EXPECT_EQ(zones_of(l), (std::vector<Zone>{low, low}));

  l = lists.make({low, high});
  // The second member's [0][0] entry is overwritten with -1; dbm_list_drop_empty must then remove
  // that member.
  dbm_list_zone(l->first->next)[0] = -1; // mark the second member empty
  dbm_list_drop_empty(l, &lists.owner);
  EXPECT_EQ(zones_of(l), std::vector<Zone>{low});

  l = lists.make({low, high, any});
  // The first member meeting each constraint is returned. x1 <= 4 meets low first; x1 >= 4 misses
  // low but meets high; x1 > 3 cannot meet x1 <= 3, so the answer is null.
  EXPECT_EQ(dbm_list_find_intersecting(l, 1, 0, le(4)), l->first);        // x1 <= 4
  EXPECT_EQ(dbm_list_find_intersecting(l, 0, 1, le(-4)), l->first->next); // x1 >= 4
  EXPECT_EQ(dbm_list_find_intersecting(lists.make({low}), 0, 1, lt(-3)), nullptr);
}

TEST(DbmListSets, EveryMemberOperationsMatchTheZoneOperations) {
  const uint32_t dim = 3;
  std::mt19937 rng(8);
  // The local array lower hides the helper lower() within this test, so make_zone calls in here
  // cannot use that helper.
  const int32_t max[] = {0, 3, 4}, lower[] = {0, 2, 4}, upperc[] = {0, 3, 1};
  const std::vector<std::pair<std::function<void(DbmList *)>, std::function<void(int32_t *)>>> ops =
      {
          {dbm_list_delay, [](int32_t *z) { dbm_delay(z, dim); }},
          {dbm_list_past, [](int32_t *z) { dbm_past(z, dim, 1); }},
          {[](DbmList *l) { dbm_list_free_clock(l, 1); },
           [](int32_t *z) { dbm_free_clock(z, dim, 1); }},
          {[](DbmList *l) { dbm_list_assign_clock(l, 2, 3); },
           [](int32_t *z) { dbm_assign_clock(z, dim, 2, 3); }},
          {[](DbmList *l) { dbm_list_copy_clock(l, 1, 2); },
           [](int32_t *z) { dbm_copy_clock(z, dim, 1, 2); }},
          {[](DbmList *l) { dbm_list_shift_clock(l, 1, 2); },
           [](int32_t *z) { dbm_shift_clock(z, dim, 1, 2); }},
          {[](DbmList *l) { dbm_list_assign_clock_plus(l, 1, 2, 1); },
           [](int32_t *z) { dbm_assign_clock_plus(z, dim, 1, 2, 1); }},
          {dbm_list_free_all_up, [](int32_t *z) { dbm_free_all_up(z, dim); }},
          {[](DbmList *l) { dbm_list_free_down(l, 2); },
           [](int32_t *z) { dbm_free_down(z, dim, 2); }},
          {dbm_list_weaken_reference, [](int32_t *z) { dbm_weaken_column(z, dim, 0); }},
          {[&](DbmList *l) { dbm_list_extrapolate_max(l, max); },
           [&](int32_t *z) { dbm_extrapolate_max(z, dim, max); }},
          {[&](DbmList *l) { dbm_list_extrapolate_max_per_entry(l, max); },
           [&](int32_t *z) { dbm_extrapolate_max_per_entry(z, dim, max); }},
          {[&](DbmList *l) { dbm_list_extrapolate_lower_upper(l, lower, upperc); },
           [&](int32_t *z) { dbm_extrapolate_lower_upper(z, dim, lower, upperc); }},
          {[&](DbmList *l) { dbm_list_extrapolate_lu_per_entry(l, lower, upperc); },
           [&](int32_t *z) { dbm_extrapolate_lu_per_entry(z, dim, lower, upperc); }},
      };
  std::vector<Zone> zones;
  for (int k = 0; k < 4; ++k)
    zones.push_back(enc_test::random_zone(rng, dim, 6));
  // Each operation runs on a fresh list of the same four zones and must equal the zone operation
  // applied to every member in order.
  for (size_t k = 0; k < ops.size(); ++k) {
    SCOPED_TRACE(k);
    Lists lists(dim);
    DbmList *l = lists.make(zones);
    ops[k].first(l);
    std::vector<Zone> expected = zones;
    for (Zone &z : expected)
      ops[k].second(z.data());
    EXPECT_EQ(zones_of(l), expected);
  }
}

TEST(DbmListSets, PastMinusAndPoints) {
  const uint32_t dim = 2;
  const Zone late = make_zone(dim, {lower(1, 4), upper(1, 6)});
  const Zone early = make_zone(dim, {upper(1, 1)});
  Lists lists(dim);
  DbmList *l = lists.make({late});
  // The past of 4 <= x1 <= 6 is x1 <= 6; removing x1 <= 1 leaves 1 < x1 <= 6.
  ASSERT_EQ(dbm_list_past_minus(l, lists.make({early}), &lists.owner), 1);
  // The past of 4 <= x1 <= 6 is x1 <= 6; minus x1 <= 1 leaves 1 < x1 <= 6.
  EXPECT_EQ(zones_of(l), std::vector<Zone>{make_zone(dim, {Bound{0, 1, lt(-1)}, upper(1, 6)})});
  // Taking the past again with nothing to remove drops the lower bound x1 > 1, leaving x1 <= 6.
  ASSERT_EQ(dbm_list_past_minus(l, lists.make({}), &lists.owner), 1);
  EXPECT_EQ(zones_of(l), std::vector<Zone>{make_zone(dim, {upper(1, 6)})});

  // Entry 0 of each point is the reference clock and is set to 0. x1 = 6 and 5.5 satisfy x1 <= 6,
  // while 7 and 6.25 do not.
  const int32_t ip[] = {0, 6}, op[] = {0, 7};
  const double rp[] = {0, 5.5}, rq[] = {0, 6.25};
  EXPECT_EQ(dbm_list_contains_int_point(l, ip), 1);
  EXPECT_EQ(dbm_list_contains_int_point(l, op), 0);
  EXPECT_EQ(dbm_list_contains_real_point(l, rp), 1);
  EXPECT_EQ(dbm_list_contains_real_point(l, rq), 0);
}

TEST(DbmListSets, ChangingTheClockSet) {
  const Zone z = make_zone(3, {upper(1, 3), lower(2, 1)});
  // newOwner uses the general allocator, so its nodes stay out of the Lists counters.
  DbmListOwner newOwner = dbm_list_owner(4); // the general allocator
  {
    Lists lists(3);
    DbmList *l = lists.make({z, z});
    const uint32_t oldBits = 0b0111, newBits = 0b1111; // add clock 3
    uint32_t index[32];
    // The new set 0b1111 keeps clocks 0 to 2 and adds clock 3, so the dimension grows from 3 to 4.
    ASSERT_EQ(dbm_list_change_dimension(l, &oldBits, &newBits, 1, index, &lists.owner, &newOwner),
              1);
    EXPECT_EQ(l->dim, 4u);
    // The old clocks keep their bounds; the new clock is free.
    const Zone expected = make_zone(4, {upper(1, 3), lower(2, 1)});
    EXPECT_EQ(zones_of(l), (std::vector<Zone>{expected, expected}));
    // The new nodes belong to newOwner, so they are freed through it. Clearing first keeps ~Lists
    // from handing them to the old owner, and its balance then shows that the old members' nodes
    // went back to lists.owner.
    dbm_list_free_chain(&newOwner, l->first);
    l->first = nullptr;
  }
  dbm_list_free_all(&newOwner);
}

} // namespace
