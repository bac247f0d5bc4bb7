#!/usr/bin/env python3
"""Prints the XML model of the critical-region benchmark for N cells or its queries.

Usage: critical_region.py [--queries] N [T]

A counter hands the shared id round from 1 to N once it started; arbiter i
lets production cell i enter (enter[i]) when id == i, taking id away until the
cell exits (exit[i]) and gives it back. A production cell (clock x) tests,
requests, stays critical and tests again; it ends in error when it stays too
long in critical (2*T) or in the second test (T). T is 10 unless given. With
--queries the queries are printed instead, one per line, the standard query
first.
"""

import sys
from xml.sax.saxutils import escape

import ta_xml
from ta_xml import transition


def queries(n):
    return [
        ("E<> prodcell1.error and prodcell2.error", "T: cells 1 and 2 both in error"),
        ("A[] not (counter.I and arbiter1.ack)",
         "T: full exploration: no cell enters before the counter starts"),
        ("E<> prodcell1.critical and prodcell2.critical",
         "T: the critical sections are not mutually exclusive"),
    ]


def model(n, t=10):
    qs = queries(n)
    lines = ta_xml.header("critical_region, N = %d, T = %d" % (n, t), qs) + [
        "<declaration>// Critical region, %d production cells, T = %d" % (n, t),
        "// query: %s" % escape(qs[0][0]),
        "const int N = %d;" % n,
        "const int T = %d;" % t,
        "typedef int[1,N] id_t;",
        "int[0,N] id;",
        "chan enter[N+1], exit[N+1];</declaration>",
        "<template>",
        "<name>counter</name>",
        '<location id="counter_I"><name>I</name></location>',
        '<location id="counter_C"><name>C</name></location>',
        '<init ref="counter_I"/>',
    ]
    c = "counter"
    lines += transition(c, "I", "C", "id == 0", None, "id = 1")
    lines += transition(c, "C", "C", "id &lt; N", None, "id = id + 1")
    lines += transition(c, "C", "C", "id == N", None, "id = 1")
    lines += [
        "</template>",
        "<template>",
        "<name>arbiter</name>",
        "<parameter>const id_t pid</parameter>",
        '<location id="arbiter_req"><name>req</name></location>',
        '<location id="arbiter_ack"><name>ack</name></location>',
        '<init ref="arbiter_req"/>',
    ]
    a = "arbiter"
    lines += transition(a, "req", "ack", "id == pid", "enter[pid]?", "id = 0")
    lines += transition(a, "ack", "req", None, "exit[pid]?", "id = pid")
    lines += [
        "</template>",
        "<template>",
        "<name>prodcell</name>",
        "<parameter>const id_t pid</parameter>",
        "<declaration>clock x;</declaration>",
        '<location id="prodcell_not_ready"><name>not_ready</name></location>',
        '<location id="prodcell_testing"><name>testing</name>'
        '<label kind="invariant">x &lt;= T</label></location>',
        '<location id="prodcell_requesting"><name>requesting</name></location>',
        '<location id="prodcell_critical"><name>critical</name>'
        '<label kind="invariant">x &lt;= 2*T</label></location>',
        '<location id="prodcell_testing2"><name>testing2</name>'
        '<label kind="invariant">x &lt;= T</label></location>',
        '<location id="prodcell_safe"><name>safe</name></location>',
        '<location id="prodcell_error"><name>error</name></location>',
        '<init ref="prodcell_not_ready"/>',
    ]
    p = "prodcell"
    lines += transition(p, "not_ready", "testing", "x &lt;= 2*T", None, "x = 0")
    lines += transition(p, "testing", "not_ready", "x &gt;= T", None, "x = 0")
    lines += transition(p, "testing", "requesting", "x &lt;= T-1")
    lines += transition(p, "requesting", "critical", None, "enter[pid]!", "x = 0")
    lines += transition(p, "critical", "error", "x &gt;= 2*T")
    lines += transition(p, "critical", "testing2", "x &lt;= T-1", "exit[pid]!", "x = 0")
    lines += transition(p, "testing2", "error", "x &gt;= T")
    lines += transition(p, "testing2", "safe", "x &lt;= T-1")
    lines.append("</template>")
    names = ["arbiter%d" % i for i in range(1, n + 1)] + ["prodcell%d" % i for i in range(1, n + 1)]
    inst = ["arbiter%d = arbiter(%d);" % (i, i) for i in range(1, n + 1)]
    inst += ["prodcell%d = prodcell(%d);" % (i, i) for i in range(1, n + 1)]
    lines += ta_xml.instantiation(inst)
    lines.append("<system>system counter, %s;</system>" % ", ".join(names))
    lines.append("</nta>")
    return "\n".join(lines) + "\n"


def main(argv):
    return ta_xml.main(argv, "critical_region", "[T]", (0, 1), queries, model)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
