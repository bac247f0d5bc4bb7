#!/usr/bin/env python3
"""Prints the XML model of Fischer's mutual-exclusion protocol for N processes.

Usage: fischer.py [--queries] N [K]

Each process P(i), i = 1..N, has its own clock x; all share the integer id.
A -> req when id == 0, x := 0; req (invariant x <= K) -> wait when x <= K,
x := 0, id := i; wait -> req when id == 0, x := 0; wait -> cs when x > K and
id == i; cs -> A with id := 0. K is 10 unless given. With --queries the
queries are printed instead, one per line, the standard query first.
"""

import sys


def queries(n):
    in_cs = " + ".join("P%d.cs" % i for i in range(1, n + 1))
    return [
        "A[] not (P1.cs and P2.cs)",
        "A[] (%s) <= 1" % in_cs,
        "E<> P1.cs and P2.cs",
    ]


def model(n, k=10):
    names = ["P%d" % i for i in range(1, n + 1)]
    in_cs = " + ".join("%s.cs" % p for p in names)
    lines = [
        '<?xml version="1.0" encoding="utf-8"?>',
        "<!--",
        "  Benchmark family: fischer, N = %d, K = %d" % (n, k),
        "  Standard query: A[] not (P1.cs and P2.cs)",
        "    expected T: P1 and P2 are never in cs together",
        "  Also query: A[] (%s) <= 1" % in_cs,
        "    expected T: at most one process in cs (all pairs)",
        "  Also query: E<> P1.cs and P2.cs",
        "    expected F: the negation of the standard query, as reachability",
        "-->",
        "<nta>",
        "<declaration>// Fischer's mutual exclusion, %d processes, K = %d" % (n, k),
        "// query: A[] not (P1.cs and P2.cs)",
        "const int N = %d;" % n,
        "typedef int[1,N] id_t;",
        "const int K = %d;" % k,
        "int[0,N] id;</declaration>",
        "<template>",
        "<name>P</name>",
        "<parameter>const id_t pid</parameter>",
        "<declaration>clock x;</declaration>",
        '<location id="P_A"><name>A</name></location>',
        '<location id="P_req"><name>req</name>'
        '<label kind="invariant">x &lt;= K</label></location>',
        '<location id="P_wait"><name>wait</name></location>',
        '<location id="P_cs"><name>cs</name></location>',
        '<init ref="P_A"/>',
    ]

    def transition(source, target, guard=None, assignment=None):
        out = ["<transition>", '<source ref="P_%s"/><target ref="P_%s"/>' % (source, target)]
        if guard:
            out.append('<label kind="guard">%s</label>' % guard)
        if assignment:
            out.append('<label kind="assignment">%s</label>' % assignment)
        out.append("</transition>")
        return out

    lines += transition("A", "req", "id == 0", "x = 0")
    lines += transition("req", "wait", "x &lt;= K", "x = 0, id = pid")
    lines += transition("wait", "req", "id == 0", "x = 0")
    lines += transition("wait", "cs", "x &gt; K &amp;&amp; id == pid")
    lines += transition("cs", "A", None, "id = 0")
    lines.append("</template>")
    inst = ["%s = P(%d);" % (p, i) for i, p in enumerate(names, 1)]
    inst[0] = "<instantiation>" + inst[0]
    inst[-1] += "</instantiation>"
    lines += inst
    lines.append("<system>system %s;</system>" % ", ".join(names))
    lines.append("</nta>")
    return "\n".join(lines) + "\n"


def main(argv):
    args = argv[1:]
    want_queries = bool(args) and args[0] == "--queries"
    if want_queries:
        args = args[1:]
    if len(args) not in (1, 2) or not all(a.isdigit() for a in args) or int(args[0]) < 1:
        sys.stderr.write("usage: fischer.py [--queries] N [K]   (N >= 1)\n")
        return 2
    if want_queries:
        sys.stdout.write("".join(q + "\n" for q in queries(int(args[0]))))
    else:
        sys.stdout.write(model(int(args[0]), int(args[1]) if len(args) == 2 else 10))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
