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

import ta_xml
from ta_xml import transition


def queries(n):
    in_cs = " + ".join("P%d.cs" % i for i in range(1, n + 1))
    return [
        ("A[] not (P1.cs and P2.cs)", "T: P1 and P2 are never in cs together"),
        ("A[] (%s) <= 1" % in_cs, "T: at most one process in cs (all pairs)"),
        ("E<> P1.cs and P2.cs", "F: the negation of the standard query, as reachability"),
    ]


def model(n, k=10):
    names = ["P%d" % i for i in range(1, n + 1)]
    lines = ta_xml.header("fischer, N = %d, K = %d" % (n, k), queries(n)) + [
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
    lines += transition("P", "A", "req", "id == 0", None, "x = 0")
    lines += transition("P", "req", "wait", "x &lt;= K", None, "x = 0, id = pid")
    lines += transition("P", "wait", "req", "id == 0", None, "x = 0")
    lines += transition("P", "wait", "cs", "x &gt; K &amp;&amp; id == pid")
    lines += transition("P", "cs", "A", None, None, "id = 0")
    lines.append("</template>")
    inst = ["%s = P(%d);" % (p, i) for i, p in enumerate(names, 1)]
    lines += ta_xml.instantiation(inst)
    lines.append("<system>system %s;</system>" % ", ".join(names))
    lines.append("</nta>")
    return "\n".join(lines) + "\n"


def main(argv):
    return ta_xml.main(argv, "fischer", "[K]", (0, 1), queries, model)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
