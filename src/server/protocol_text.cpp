/*
 * Writes symbolic states and edges as protocol text, one number per line, through std::to_chars
 * rather than the stream's formatting. The state writer puts out the location indices, then the
 * zone, then the integer and visible meta values, closing each section with a "." line.
 * writeMinimal copies the zone into file-wide scratch vectors, frees the hidden clock in the copy
 * and keeps only the entries that the minimal-graph bit matrix marks. writeFull walks the zone
 * itself. Both send every constraint through writeConstraint, which turns the raw bound into the
 * protocol bound.
 */
#include "server/protocol_text.h"

#include <cassert>
#include <charconv>
#include <ostream>
#include <vector>

#include "dbm/dbm.h"
#include "dbm/dbm_encoding.h"
#include "model/control_state.h"
#include "model/process.h"
#include "model/region.h"
#include "model/tables.h"

namespace {

// One number and a newline, without the stream's locale machinery: a trace
// writes several lines per step.
void writeNumber(std::ostream &out, int32_t value) {
  char text[16];
  // The last byte is kept for the newline; the other 15 hold any int32_t, whose longest text,
  // -2147483648, has 11 characters.
  char *end = std::to_chars(text, text + sizeof text - 1, value).ptr;
  *end++ = '\n';
  out.write(text, end - text);
}

void writeConstraint(std::ostream &out, uint32_t i, uint32_t j, int32_t raw) {
  writeNumber(out, static_cast<int32_t>(i));
  writeNumber(out, static_cast<int32_t>(j));
  writeNumber(out, protocolBound(raw));
  out.write(".\n", 2);
}

// Scratch space of the minimal form, kept between calls so that writing a
// long trace does not allocate per state.
std::vector<int32_t> scratchZone;
std::vector<uint32_t> scratchBits;

void writeMinimal(std::ostream &out, const model::region &zone, uint32_t hidden) {
  const uint32_t dim = zone.getDim();
  // The dim × dim entries are copied, so freeing the hidden clock leaves the state's own zone
  // unchanged; dim 3 copies 9 entries.
  scratchZone.assign(zone.bounds(), zone.bounds() + static_cast<size_t>(dim) * dim);
  // With no hidden clock the index is -1 cast to unsigned, which is never below dim, so nothing is
  // freed.
  if (hidden < dim)
    dbm_free_clock(scratchZone.data(), dim, hidden);
  // Zeroed on each call, so that no bit from an earlier zone stays set.
  scratchBits.assign(dbm_graph_matrix_words(dim) + 1, 0);
  dbm_analyze_minimal_graph(scratchZone.data(), dim, scratchBits.data());
  for (uint32_t i = 0; i < dim; ++i) {
    for (uint32_t j = 0; j < dim; ++j) {
      const size_t bit = static_cast<size_t>(i) * dim + j;
      // Entry (i, j) is bit i*dim+j, found in word bit/32 at position bit%32; with dim 3, (2, 1)
      // is bit 7 of word 0. Constraints on the hidden clock are dropped even when the graph keeps
      // them.
      if ((scratchBits[bit >> 5] >> (bit & 31) & 1u) == 0 || i == hidden || j == hidden)
        continue;
      writeConstraint(out, i, j, scratchZone[bit]);
    }
  }
}

void writeFull(std::ostream &out, const model::region &zone, uint32_t hidden) {
  const uint32_t dim = zone.getDim();
  for (uint32_t i = 0; i < dim; ++i) {
    if (i == hidden)
      continue;
    for (uint32_t j = 0; j < dim; ++j) {
      if (j == hidden)
        continue;
      const int32_t raw = zone.at(i, j);
      // Entries at dbm_INFINITY bound nothing and are skipped; the finite diagonal entries are
      // written.
      if (raw < dbm_INFINITY)
        writeConstraint(out, i, j, raw);
    }
  }
}

} // namespace

void printForProtocol(std::ostream &out, const model::GlobalState &state, ZoneFormat format) {
  assert(format == kEveryConstraint || format == kMinimalConstraints);
  for (int32_t p = 0; p < state.processCount; ++p)
    writeNumber(out, state.location(p)->index);
  out.write(".\n", 2);

  const model::region &zone = *state.zone;
  // -1 (no hidden clock) becomes a clock index no zone reaches.
  const uint32_t hidden = static_cast<uint32_t>(model::ClockInfo::hiddenClock());
  if (zone.isEmpty())
    writeConstraint(out, 0, 0, dbm_LS_ZERO);
  else if (format == kMinimalConstraints)
    writeMinimal(out, zone, hidden);
  else
    writeFull(out, zone, hidden);
  out.write(".\n", 2);

  for (int32_t k = 0; k < state.variableCount(); ++k)
    writeNumber(out, state.variableValues()[k]);
  const int32_t metas = state.metaVariableCount();
  // Values beyond the meta table's size are never written, because their names cannot be checked.
  for (int32_t k = 0; k < metas && k < model::metaTable.size(); ++k) {
    const std::string &name = model::metaTable.entry(k).name;
    if (name.empty() || name[0] != '#')
      writeNumber(out, state.metaVariableValues()[k]);
  }
  out.write(".\n", 2);
}

void printForProtocol(std::ostream &out, const model::Edge &edge) {
  assert(edge.process != nullptr);
  char text[32];
  // Each number is given 12 bytes, so the two numbers, the blank and the newline fit within the
  // 32-byte buffer.
  char *end = std::to_chars(text, text + 12, edge.process->number).ptr;
  *end++ = ' ';
  end = std::to_chars(end, end + 12, edge.index + 1).ptr;
  *end++ = '\n';
  out.write(text, end - text);
}
