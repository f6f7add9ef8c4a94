#!/usr/bin/env python3
"""Compares `mvtool occurrences` with python-dateutil's independent expansion
of the same recurrence rules (DTSTART in step with each rule, floating times).

Usage: crosscheck_rrule.py WINE-EXEC MVTOOL.EXE SCRATCH-FOLDER
"""
import datetime as dt
import os
import sys

from dateutil import rrule

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from companion_run import run_companion  # noqa: E402

# (DTSTART, RRULE, EXDATEs, RDATEs)
CASES = [
    ("19970902T090000", "FREQ=DAILY;COUNT=10", [], []),
    ("19970902T090000", "FREQ=DAILY;UNTIL=19971224T000000", [], []),
    ("19970902T090000", "FREQ=DAILY;INTERVAL=10;COUNT=5", [], []),
    ("19980101T090000", "FREQ=YEARLY;UNTIL=20000131T140000;BYMONTH=1;BYDAY=SU,MO,TU,WE,TH,FR,SA", [], []),
    ("19970902T090000", "FREQ=WEEKLY;UNTIL=19971007T000000;WKST=SU;BYDAY=TU,TH", [], []),
    ("19970901T090000", "FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000;WKST=SU;BYDAY=MO,WE,FR", [], []),
    ("19970905T090000", "FREQ=MONTHLY;COUNT=10;BYDAY=1FR", [], []),
    ("19970907T090000", "FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU", [], []),
    ("19970922T090000", "FREQ=MONTHLY;COUNT=6;BYDAY=-2MO", [], []),
    ("19970928T090000", "FREQ=MONTHLY;BYMONTHDAY=-3;COUNT=6", [], []),
    ("19970902T090000", "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15", [], []),
    ("19970930T090000", "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1", [], []),
    ("19970910T090000", "FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15", [], []),
    ("19970610T090000", "FREQ=YEARLY;COUNT=10;BYMONTH=6,7", [], []),
    ("19970101T090000", "FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200", [], []),
    ("19970519T090000", "FREQ=YEARLY;BYDAY=20MO;COUNT=5", [], []),
    ("19970512T090000", "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO;COUNT=5", [], []),
    ("19970313T090000", "FREQ=YEARLY;BYMONTH=3;BYDAY=TH;COUNT=12", [], []),
    ("19970913T090000", "FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13;COUNT=10", [], []),
    ("19961105T090000", "FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8;COUNT=3", [], []),
    ("19970904T090000", "FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3", [], []),
    ("19970929T090000", "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2;COUNT=7", [], []),
    ("20070115T090000", "FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5", [], []),
    ("19970805T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO", [], []),
    ("19970805T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU", [], []),
    ("20080229T100000", "FREQ=YEARLY;COUNT=4", [], []),
    ("20090131T100000", "FREQ=MONTHLY;COUNT=6", [], []),
    ("20090105T100000", "FREQ=WEEKLY;BYDAY=MO", ["20090112T100000", "20090202T100000"], ["20090110T080000"]),
    ("19900101T070000", "FREQ=DAILY", [], []),
    ("20081231T090000", "FREQ=YEARLY;BYYEARDAY=-1;COUNT=4", [], []),
    ("20100101T090000", "FREQ=YEARLY;BYWEEKNO=-1;BYDAY=FR;COUNT=4", [], []),
    # Days of the year together with weekdays, days of the month and months.
    ("20080229T090000", "FREQ=YEARLY;BYYEARDAY=60,-306;BYDAY=MO,FR;COUNT=6", [], []),
    ("20070101T090000", "FREQ=YEARLY;BYYEARDAY=1,46,-350;BYMONTHDAY=1,15;COUNT=8", [], []),
    ("20070228T090000", "FREQ=DAILY;BYYEARDAY=59,60,-1;BYMONTH=2,3,12", [], []),
]

FROM, TO = dt.datetime(1996, 1, 1), dt.datetime(2032, 1, 1)


def parse(text):
    return dt.datetime.strptime(text, "%Y%m%dT%H%M%S")


def expected(start, rule, exdates, rdates):
    s = rrule.rruleset()
    s.rrule(rrule.rrulestr(rule, dtstart=parse(start)))
    for d in exdates:
        s.exdate(parse(d))
    for d in rdates:
        s.rdate(parse(d))
    return [d.strftime("%Y%m%dT%H%M%S") for d in s.between(FROM, TO, inc=True) if d < TO]


def main():
    wine, tool, scratch = sys.argv[1:4]
    os.makedirs(scratch, exist_ok=True)
    failures = 0
    for number, (start, rule, exdates, rdates) in enumerate(CASES):
        lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Mirovel//crosscheck//JA", "BEGIN:VEVENT",
                 "UID:case-%d" % number, "SUMMARY:case", "DTSTART:" + start, "DURATION:PT1H", "RRULE:" + rule]
        lines += ["EXDATE:" + d for d in exdates] + ["RDATE:" + d for d in rdates]
        lines += ["END:VEVENT", "END:VCALENDAR", ""]
        path = os.path.join(scratch, "case%d.ics" % number)
        with open(path, "w", newline="") as f:
            f.write("\r\n".join(lines))
        result = run_companion([wine, tool, "occurrences", path, FROM.strftime("%Y%m%d"), TO.strftime("%Y%m%d")])
        got = [line.split("\t")[0] for line in result.stdout.decode("utf-8").splitlines()]
        want = expected(start, rule, exdates, rdates)
        if result.returncode != 0 or got != want:
            failures += 1
            print("DIFFERS: %s %s (exit %d, %r)" % (start, rule, result.returncode, result.stderr))
            print("  mvtool:  ", got[:12], len(got))
            print("  dateutil:", want[:12], len(want))
    print("%d passed, %d failed" % (len(CASES) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
