// Clock-difference diagrams (CDDs).
//
// A CDD represents a union of zones, or its complement, as a shared, reduced
// decision diagram. Every inner node tests one clock difference x_i - x_j
// (i > j, clock 0 the reference clock) and branches on intervals of its value,
// or tests one boolean variable. Equal diagrams share one node (hash-consing),
// so two edges denote the same function of the node structure exactly when
// they are equal.
//
// The package keeps all its state in process-wide variables: levels, node
// pools, unique tables, operation caches, a work stack and statistics. It is
// single-threaded and must be initialised (`cdd_init`) before use; `cdd_done`
// releases everything, after which it can be initialised again.
//
// Edges. An edge (`ddEdge`) is a node address whose bit 0 is the complement
// flag: the edge denotes the negation of the node's set. FALSE is the edge to
// the terminal node, TRUE the same edge with the flag set. The null edge (0)
// is the error result of an operation that would need a node with more pairs
// than `maxChildren` (error -21); every operation given the null edge returns
// it again (or -18 where the result is a count), so a caller tests it once,
// with `cdd_is_null`, after the operation it cares about.
//
// References. A node's reference count is the number of parent nodes that
// point at it plus the handles (`cdd`) that hold it. Results of operations
// carry no reference of their own: the caller takes one by putting the result
// into a handle before the next operation that may build nodes. A node whose
// count drops to 0 by `cdd_deref` is dead: it stays findable (a lookup or
// cache hit revives it) until the next garbage collection frees it. A node
// built but never referenced stays valid; collections never free it (nor
// what lies below it) until `cdd_done`, so every result that is not simply
// dropped at once should go through a handle.
//
// Errors are written to standard error as "CDD Error: %d\n" (see
// `cdd_error`); no function throws, except that running out of memory after
// initialisation raises std::bad_alloc (after reporting -1).
#ifndef ZARVIK_CDD_CDD_H
#define ZARVIK_CDD_CDD_H

#include <cstdint>

// ---------------------------------------------------------------------------
// Edges, pairs, levels
// ---------------------------------------------------------------------------

/// A node address with bit 0 as the complement flag.
typedef uintptr_t ddEdge;

/// One interval of a difference node: values of x_i - x_j that satisfy
/// `bound` (a raw bound of the DBM library) but not the bound of the pair
/// before lead to `child`.
struct ddPair {
  ddEdge child;
  int32_t bound;
};

/// A node of a diagram; its layout is private to the package.
struct ddNode;

/// The terminal node (static storage, permanent).
extern ddNode cdd_terminal;

/// FALSE and TRUE: the terminal without and with the complement flag.
inline ddEdge cdd_false() { return reinterpret_cast<ddEdge>(&cdd_terminal); }
inline ddEdge cdd_true() { return cdd_false() | 1; }
/// The negation of a diagram: the edge with its complement flag flipped.
/// The null edge stays null.
inline ddEdge cdd_not(ddEdge e) { return e ^ ddEdge(e != 0); }
/// 1 when the edge is the error result (null).
inline bool cdd_is_null(ddEdge e) { return e == 0; }

/// No bound: the last bound of every difference node (DBM infinity).
constexpr int32_t cdd_INF = 0x7ffffffe;
/// Minus infinity, where a lower end of an interval is passed.
constexpr int32_t cdd_MINUS_INF = -0x7ffffffe;

/// Error codes (negative), reported through `cdd_error`.
enum {
  cdd_ERR_MEMORY = -1,   ///< out of memory
  cdd_ERR_DEAD = -4,     ///< dereference of a dead node
  cdd_ERR_INIT = -5,     ///< already initialised
  cdd_ERR_NULL = -18,    ///< null argument
  cdd_ERR_CHILDREN = -21 ///< more pairs than maxChildren
};

/// Operations of `cdd_apply`.
enum { cddop_and = 0, cddop_xor = 1 };

/// Kinds of levels.
enum { cdd_LEVEL_DIFFERENCE = 0, cdd_LEVEL_BOOLEAN = 1 };

/// One entry of the level table: the kind, and for a difference level the
/// clocks i > j of x_i - x_j and the pair index j + i(i - 1)/2.
struct LevelInfo {
  int32_t type;
  int32_t clock1;
  int32_t clock2;
  int32_t diff;
};

// ---------------------------------------------------------------------------
// Errors, reports, version
// ---------------------------------------------------------------------------

/// Writes "CDD Error: %d\n" with the code to standard error; returns code.
int cdd_error(int code);

/// Arguments of the collection report hook.
struct cdd_gc_stat {
  int nodes;     ///< total nodes of the table collected
  int freenodes; ///< its free nodes after the collection
  long time;     ///< processor microseconds of this collection
  long sumtime;  ///< of all collections so far
  int num;       ///< collection number
};

/// Arguments of the rehash report hook.
struct cdd_rehash_stat {
  int level;    ///< level of the subtable
  int buckets;  ///< new bucket count
  int keys;     ///< entries
  int maxkeys;  ///< new limit
  int num;      ///< rehash number
  long time;    ///< processor microseconds of this rehash
  long sumtime; ///< of all rehashes so far
};

typedef void (*cdd_gc_report_fn)(const cdd_gc_stat *);
typedef void (*cdd_rehash_report_fn)(const cdd_rehash_stat *);
typedef void (*cdd_pre_gc_fn)();

/// Installs the hook called after every collection (null: none).
/// Initialisation installs a report that writes to standard error.
void cdd_set_gc_report(cdd_gc_report_fn hook);
/// Installs the hook called after every rehash (null: none).
/// Initialisation installs a report that writes to standard error.
void cdd_set_rehash_report(cdd_rehash_report_fn hook);
/// Installs the function called at the start of every collection (null after
/// initialisation). The hook must not call the package.
void cdd_set_pre_gc_hook(cdd_pre_gc_fn hook);

/// "RV CDD package release 0.2", a static string.
const char *cdd_version();
/// 2.
int cdd_version_minor();

// ---------------------------------------------------------------------------
// Life cycle and levels
// ---------------------------------------------------------------------------

/// Initialises the package: nodes of at most `maxChildren` pairs (>= 2),
/// caches of `cacheSize` entries, a work stack of `stackSize` entries to start
/// with (it grows when needed). Returns 0; -5 (reported) when already
/// initialised; -1 (reported) when memory runs out, the package then staying
/// uninitialised. The system passes 64, 10000, 10000.
int cdd_init(int maxChildren, int cacheSize, int stackSize);

/// Frees every pool, table, cache and level. Does nothing when not
/// initialised. Every edge and handle of the package is invalid afterwards
/// (handles must be gone before, except those holding TRUE or FALSE).
void cdd_done();

/// 1 when the package is initialised.
bool cdd_is_initialised();

/// Adds clocks width .. width + n - 1 (width = the clocks so far, initially
/// 0) and their difference levels, by increasing i and then j. Returns the
/// new clock count. Expects n >= 0 and an initialised package.
int cdd_add_clocks(int n);

/// Appends n boolean levels; returns the first new level number.
int cdd_add_bddvars(int n);

/// The clock count.
int cdd_clock_count();

/// The level table entry of a level (< `cdd_level_count`()).
const LevelInfo *cdd_level_info(int level);
/// The number of levels.
int cdd_level_count();

/// The level of the difference x_i - x_j (i != j, both clocks < the clock
/// count).
int cdd_diff_level(int i, int j);

// ---------------------------------------------------------------------------
// Nodes and references
// ---------------------------------------------------------------------------

/// The boolean node (level, low, high): low when low == high. A complemented
/// low is normalised onto the result. Expects a boolean level whose
/// children lie deeper. The null edge for a null child.
ddEdge cdd_make_bool_node(int level, ddEdge low, ddEdge high);

/// The difference node of n pairs on `level`, the pairs sorted by strictly
/// increasing bound, the last bound cdd_INF, children at deeper levels. The
/// single child when n == 1 (after merging neighbours with equal children);
/// a complemented first child is factored onto the result. More than
/// maxChildren pairs: reports -21 and returns the null edge; a null child
/// gives the null edge too. The pairs are copied.
ddEdge cdd_make_node(int level, const ddPair *pairs, int n);

/// Adds one reference to the edge's node, reviving it first when it is dead.
/// Nothing for the null edge or a permanent node.
void cdd_ref(ddEdge e);

/// Removes one reference; at 0 the node dies and its children are
/// dereferenced in turn (iteratively, allocating nothing, so handles can
/// let go from destructors and from the clean-up after a failure). A node
/// whose count is already 0 is error -4: reported, nothing changes, -4
/// returned; a dying node's child whose count is already 0 (a broken
/// structure) is skipped and -4 reported at the end. Nothing for the null
/// edge, a permanent node or an uninitialised package. Returns 0 otherwise.
int cdd_deref(ddEdge e);

/// Revives a dead node found again: it counts as live, and every child gets
/// back its reference (dead children are revived in turn). The node's own
/// count is left to the caller. Nothing for a node that is not dead.
void cdd_revive(ddNode *node);

/// Explicit collection: sweeps the caches, then collects every node table
/// whose free nodes are at most 5 % of its total and whose dead nodes exceed
/// 20 %.
void cdd_gc();

// ---------------------------------------------------------------------------
// Operations (results carry no reference of their own)
// ---------------------------------------------------------------------------

/// a op b, op cddop_and or cddop_xor. a \ b is cdd_apply(a, cdd_not(b),
/// cddop_and). Memoised.
ddEdge cdd_apply(ddEdge a, ddEdge b, int op);

/// An equivalent diagram without infeasible paths: every path from the root
/// to TRUE is a satisfiable conjunction of bounds. FALSE when nothing is
/// satisfiable.
ddEdge cdd_reduce(ddEdge a);

/// cdd_reduce(cdd_apply(a, b, op)).
ddEdge cdd_apply_reduce(ddEdge a, ddEdge b, int op);

/// The diagram of a closed zone of dimension dim (<= the clock count): the
/// conjunction of the constraints of its minimal graph, x_i >= 0 included.
/// FALSE for an empty zone.
ddEdge cdd_from_dbm(const int32_t *dbm, int dim);

/// Writes one zone of a into dbm (dim * dim, closed) and returns a without
/// that zone. Expects a reduced, not FALSE, made of difference levels over
/// clocks below dim. For FALSE, marks dbm empty ([0][0] = -1) and returns
/// FALSE; the null edge gives the null edge and an empty mark.
/// Zones hold only valuations with non-negative clocks. When the first path
/// of a lies at negative values (a diagram that started from TRUE has such
/// paths), the zone is taken from the non-negative part of a and the rest is
/// that part without the zone; when a has no such part, dbm is marked empty
/// and FALSE is returned. So taking zones until FALSE always ends.
ddEdge cdd_remove_dbm(ddEdge a, int32_t *dbm, int dim);

/// 1 when the closed zone lies inside the diagram, else 0 (-18 for null).
int cdd_contains_dbm(ddEdge a, const int32_t *dbm, int dim);

/// The boolean node (FALSE, TRUE) of a boolean level.
ddEdge cdd_bddvar(int level);

/// lower < x_i - x_j <= upper, raw bounds: the values that satisfy `upper`
/// but not `lower` (cdd_MINUS_INF: no lower end; cdd_INF: no upper end). With
/// i < j the bounds are turned onto x_j - x_i. FALSE for an empty interval
/// and for i == j when 0 lies outside.
ddEdge cdd_interval(int i, int j, int32_t lower, int32_t upper);

/// x_i - x_j within bound.
ddEdge cdd_upper(int i, int j, int32_t bound);

/// a and the interval on x_i - x_j.
ddEdge cdd_and_interval(ddEdge a, int i, int j, int32_t lower, int32_t upper);

/// 1 when a and b have the same set (the reduction of a xor b is FALSE).
int cdd_equiv(ddEdge a, ddEdge b);

/// if f then g else h.
ddEdge cdd_ite(ddEdge f, ddEdge g, ddEdge h);

/// Renames boolean levels (levelMap[l]: the new level of boolean level l)
/// and clocks (clockMap[c]: the new number of clock c). Either map may be
/// null (identity). Memoised within the call.
ddEdge cdd_rename(ddEdge a, const int *levelMap, const int *clockMap);

/// Existential quantification over the boolean levels l with levels[l] != 0
/// and the clocks c with clocks[c] != 0 (either array may be null). Bounds
/// on a quantified clock are combined into bounds on the remaining clocks.
/// Memoised within the call.
ddEdge cdd_exists(ddEdge a, const int *levels, const int *clocks);

/// Sets marks[l] = 1 for every level l that involves the clock.
/// marks holds cdd_level_count() entries.
void cdd_clock_levels(int *marks, int clock);

/// Merges neighbouring intervals whose children are equivalent.
ddEdge cdd_merge_intervals(ddEdge a);

/// Nodes reachable from a, the terminal excluded; -18 for the null edge.
int cdd_nodecount(ddEdge a);
/// Arcs reachable from a: one per pair, two per boolean node; -18 for null.
int cdd_edgecount(ddEdge a);
/// Writes "Invalid CDD\n" to standard error and returns 0 on reaching a dead
/// node; returns 1 otherwise (-18 for null).
int cdd_check(ddEdge a);

// ---------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------

/// Holds one edge and one reference to its node for as long as it holds it.
class cdd {
public:
  /// FALSE.
  cdd() : root(cdd_false()) {}
  /// Holds the edge and adds a reference.
  cdd(ddEdge e) : root(e) { cdd_ref(root); }
  cdd(const cdd &other) : root(other.root) { cdd_ref(root); }
  /// The diagram of a closed zone (`cdd_from_dbm`).
  cdd(const int32_t *dbm, int dim);
  ~cdd() { cdd_deref(root); }

  /// Takes the new reference (reviving a dead node) before releasing the old
  /// one, so the new edge may lie inside the old diagram.
  cdd &operator=(const cdd &other) { return *this = other.root; }
  cdd &operator=(ddEdge e);

  ddEdge edge() const { return root; }
  operator ddEdge() const { return root; }

  /// Gives up the handle's reference without letting the node die and
  /// returns the edge, which then carries no reference (like an operation's
  /// result); the handle holds FALSE. For returning a result computed in
  /// handles: release every other handle that may share its nodes first.
  ddEdge detach();

private:
  ddEdge root;
};

#endif // ZARVIK_CDD_CDD_H
