#!/usr/bin/env python3
"""Prints the XML model of the FDDI token ring for N stations or its queries.

Usage: fddi.py [--queries] N [TTRT SA TD]

The ring R passes the token to station i (TT[i]!) after the token delay TD
and takes it back (RT[i]!) before it passes it on to station i+1. Each
station (timers trt, xA, xB) sends its synchronous frames for SA time units
and, when the token came back early (trt < TTRT), asynchronous frames for
the rest of the target rotation time; the two halves q0..q3 and q4..q7 swap
the roles of xA and xB. TTRT is 50*N, SA 20 and TD 0 unless given. With
--queries the queries are printed instead, one per line, the standard query
first.
"""

import sys

import ta_xml
from ta_xml import transition

HOLDING = (1, 2, 3, 5, 6, 7)


def holds(i):
    return ["P%d.q%d" % (i, q) for q in HOLDING]


def queries(n):
    all_holding = [loc for i in range(1, n + 1) for loc in holds(i)]
    return [
        ("A[] not ((%s) and (%s))" % (" or ".join(holds(1)), " or ".join(holds(2))),
         "T: stations 1 and 2 never hold the token together"),
        ("A[] (%s) <= 1" % " + ".join(all_holding),
         "T: at most one station holds the token (all pairs)"),
        ("E<> P1.q3", "T: station 1 sends asynchronous frames"),
    ]


def model(n, ttrt=None, sa=20, td=0):
    if ttrt is None:
        ttrt = 50 * n
    qs = queries(n)
    params = "TTRT = %d, SA = %d, TD = %d" % (ttrt, sa, td)
    lines = ta_xml.header("fddi, N = %d, %s" % (n, params), qs) + [
        "<declaration>// FDDI token ring, %d stations, %s" % (n, params),
        "// query: %s" % qs[0][0],
        "const int N = %d;" % n,
        "const int TTRT = %d;  // target token rotation timer" % ttrt,
        "const int SA = %d;  // synchronous allocation" % sa,
        "const int TD = %d;  // token delay" % td,
        "typedef int[1,N] id_t;",
        "chan TT[N+1], RT[N+1];</declaration>",
        "<template>",
        "<name>P</name>",
        "<parameter>const id_t pid</parameter>",
        "<declaration>clock trt, xA, xB;</declaration>",
    ]
    invariants = {1: "trt &lt;= SA", 2: "trt &lt;= SA", 3: "xA &lt;= TTRT + SA",
                  5: "trt &lt;= SA", 6: "trt &lt;= SA", 7: "xB &lt;= TTRT + SA"}
    for q in range(8):
        label = ('<label kind="invariant">%s</label>' % invariants[q]) if q in invariants else ""
        lines.append('<location id="P_q%d"><name>q%d</name>%s</location>' % (q, q, label))
    lines.append('<init ref="P_q0"/>')
    p = "P"
    lines += transition(p, "q0", "q1", "trt &gt;= TTRT", "TT[pid]?", "trt = 0, xB = 0")
    lines += transition(p, "q0", "q2", "trt &lt; TTRT", "TT[pid]?", "trt = 0, xB = 0")
    lines += transition(p, "q1", "q4", "trt == SA", "RT[pid]?")
    lines += transition(p, "q2", "q3", "trt == SA")
    lines += transition(p, "q3", "q4", None, "RT[pid]?")
    lines += transition(p, "q4", "q5", "trt &gt;= TTRT", "TT[pid]?", "trt = 0, xA = 0")
    lines += transition(p, "q4", "q6", "trt &lt; TTRT", "TT[pid]?", "trt = 0, xA = 0")
    lines += transition(p, "q5", "q0", "trt == SA", "RT[pid]?")
    lines += transition(p, "q6", "q7", "trt == SA")
    lines += transition(p, "q7", "q0", None, "RT[pid]?")
    lines += [
        "</template>",
        "<template>",
        "<name>R</name>",
        "<declaration>clock t;</declaration>",
    ]
    for i in range(1, n + 1):
        lines.append('<location id="R_q%d"><name>q%d</name>'
                     '<label kind="invariant">t &lt;= TD</label></location>' % (i, i))
        lines.append('<location id="R_r%d"><name>r%d</name></location>' % (i, i))
    lines.append('<init ref="R_q1"/>')
    for i in range(1, n + 1):
        lines += transition("R", "q%d" % i, "r%d" % i, "t == TD", "TT[%d]!" % i)
        lines += transition("R", "r%d" % i, "q%d" % (i % n + 1), None, "RT[%d]!" % i, "t = 0")
    lines.append("</template>")
    names = ["P%d" % i for i in range(1, n + 1)]
    inst = ["%s = P(%d);" % (q, i) for i, q in enumerate(names, 1)]
    lines += ta_xml.instantiation(inst)
    lines.append("<system>system %s, R;</system>" % ", ".join(names))
    lines.append("</nta>")
    return "\n".join(lines) + "\n"


def main(argv):
    return ta_xml.main(argv, "fddi", "[TTRT SA TD]", (0, 3), queries, model)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
