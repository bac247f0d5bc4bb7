"""Helpers shared by the benchmark model generators in this folder.

Each generator builds its model as a list of XML lines; the pieces every
family writes the same way (the header comment listing the queries, one
transition, the instantiation block) and the command line every generator
reads ([--queries] N followed by the family's optional parameters) live here
so the families differ only in their automata.
"""

import sys


def header(family, qs):
    """Opening lines up to "<nta>": the XML declaration and a comment naming
    the family line and each (query, expected) pair, the standard one first."""
    lines = [
        '<?xml version="1.0" encoding="utf-8"?>',
        "<!--",
        "  Benchmark family: %s" % family,
    ]
    for i, (query, expected) in enumerate(qs):
        lines.append("  %s query: %s" % ("Standard" if i == 0 else "Also", query))
        lines.append("    expected %s" % expected)
    lines += ["-->", "<nta>"]
    return lines


def transition(prefix, source, target, guard=None, sync=None, assignment=None):
    """One <transition> of template `prefix` between locations whose ids are
    prefix_source and prefix_target; absent labels are left out."""
    out = ["<transition>",
           '<source ref="%s_%s"/><target ref="%s_%s"/>' % (prefix, source, prefix, target)]
    if guard:
        out.append('<label kind="guard">%s</label>' % guard)
    if sync:
        out.append('<label kind="synchronisation">%s</label>' % sync)
    if assignment:
        out.append('<label kind="assignment">%s</label>' % assignment)
    out.append("</transition>")
    return out


def instantiation(inst):
    """The instantiation lines, one per process, wrapped in <instantiation>
    (expects at least one line)."""
    inst = list(inst)
    inst[0] = "<instantiation>" + inst[0]
    inst[-1] += "</instantiation>"
    return inst


def main(argv, name, params, extra_counts, queries, model):
    """Reads "[--queries] N PARAMS...", where the count of integers after N
    must be one of extra_counts, and prints the queries of queries(N) one per
    line or model(N, *params). Returns the exit status (2 on a bad line)."""
    args = argv[1:]
    want_queries = bool(args) and args[0] == "--queries"
    if want_queries:
        args = args[1:]
    if (len(args) - 1 not in extra_counts or not all(a.isdigit() for a in args)
            or int(args[0]) < 1):
        usage = "N %s" % params if params else "N"
        sys.stderr.write("usage: %s.py [--queries] %s   (N >= 1)\n" % (name, usage))
        return 2
    n = int(args[0])
    if want_queries:
        sys.stdout.write("".join(q + "\n" for q, _ in queries(n)))
    else:
        sys.stdout.write(model(n, *[int(a) for a in args[1:]]))
    return 0
