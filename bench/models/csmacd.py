#!/usr/bin/env python3
"""Prints the XML model of CSMA/CD (a bus and N stations) or its queries.

Usage: csmacd.py [--queries] N [LAMBDA SIGMA]

The bus (clock y, counter j) goes Idle -> Active on begin?, detects a
collision when a second begin? arrives within sigma, and then, from the
committed Loop, tells every station in turn with cd[1]! .. cd[N]! before it
returns to Idle. Each station (clock x) sends for lambda time units, backs
off into Retry on busy? or a collision and retries within 2*sigma.
LAMBDA is 808 and SIGMA 26 unless given. With --queries the queries are
printed instead, one per line, the standard query first.
"""

import sys

import ta_xml
from ta_xml import transition


def queries(n):
    starts = " + ".join("Station%d.Start" % i for i in range(1, n + 1))
    return [
        ("A[] not (Bus.Active and Station1.Start and Station2.Start)",
         "T: no undetected collision: while the bus is Active (no collision seen) "
         "stations 1 and 2 do not both transmit"),
        ("A[] Bus.Active imply (%s) == 1" % starts,
         "T: while the bus is Active exactly one station transmits"),
        ("E<> Bus.Collision", "T: collisions happen"),
    ]


def model(n, lam=808, sigma=26):
    qs = queries(n)
    lines = ta_xml.header("csmacd, N = %d, lambda = %d, sigma = %d" % (n, lam, sigma), qs) + [
        "<declaration>// CSMA/CD, a bus and %d stations, lambda = %d, sigma = %d" % (n, lam, sigma),
        "// query: %s" % qs[0][0],
        "const int N = %d;" % n,
        "const int L = %d;  // lambda" % lam,
        "const int S = %d;  // sigma" % sigma,
        "typedef int[1,N] id_t;",
        "chan begin, busy, end;",
        "chan cd[N+1];</declaration>",
        "<template>",
        "<name>Bus</name>",
        "<declaration>int[1,N+1] j = 1;",
        "clock y;</declaration>",
        '<location id="Bus_Idle"><name>Idle</name></location>',
        '<location id="Bus_Active"><name>Active</name></location>',
        '<location id="Bus_Collision"><name>Collision</name>'
        '<label kind="invariant">y &lt; S</label></location>',
        '<location id="Bus_Loop"><name>Loop</name><committed/></location>',
        '<init ref="Bus_Idle"/>',
    ]
    b = "Bus"
    lines += transition(b, "Idle", "Active", None, "begin?", "y = 0")
    lines += transition(b, "Active", "Collision", "y &lt; S", "begin?", "y = 0")
    lines += transition(b, "Active", "Active", "y &gt;= S", "busy!")
    lines += transition(b, "Active", "Idle", None, "end?", "y = 0")
    lines += transition(b, "Collision", "Loop", "y &lt; S", None, "j = 1")
    lines += transition(b, "Loop", "Idle", "j == N+1 &amp;&amp; y &lt; S", None, "y = 0, j = 1")
    for i in range(1, n + 1):
        lines += transition(b, "Loop", "Loop", "j == %d" % i, "cd[%d]!" % i, "j = j + 1")
    lines += [
        "</template>",
        "<template>",
        "<name>Station</name>",
        "<parameter>const id_t pid</parameter>",
        "<declaration>clock x;</declaration>",
        '<location id="Station_Wait"><name>Wait</name></location>',
        '<location id="Station_Start"><name>Start</name>'
        '<label kind="invariant">x &lt;= L</label></location>',
        '<location id="Station_Retry"><name>Retry</name>'
        '<label kind="invariant">x &lt; 2*S</label></location>',
        '<init ref="Station_Wait"/>',
    ]
    s = "Station"
    lines += transition(s, "Wait", "Start", None, "begin!", "x = 0")
    lines += transition(s, "Wait", "Retry", None, "busy?", "x = 0")
    lines += transition(s, "Wait", "Wait", None, "cd[pid]?", "x = 0")
    lines += transition(s, "Wait", "Retry", None, "cd[pid]?", "x = 0")
    lines += transition(s, "Start", "Wait", "x == L", "end!", "x = 0")
    lines += transition(s, "Start", "Retry", "x &lt; S", "cd[pid]?", "x = 0")
    lines += transition(s, "Retry", "Start", "x &lt; 2*S", "begin!", "x = 0")
    lines += transition(s, "Retry", "Retry", "x &lt; 2*S", "busy?", "x = 0")
    lines += transition(s, "Retry", "Retry", "x &lt; 2*S", "cd[pid]?", "x = 0")
    lines.append("</template>")
    names = ["Station%d" % i for i in range(1, n + 1)]
    inst = ["%s = Station(%d);" % (p, i) for i, p in enumerate(names, 1)]
    lines += ta_xml.instantiation(inst)
    lines.append("<system>system Bus, %s;</system>" % ", ".join(names))
    lines.append("</nta>")
    return "\n".join(lines) + "\n"


def main(argv):
    return ta_xml.main(argv, "csmacd", "[LAMBDA SIGMA]", (0, 2), queries, model)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
