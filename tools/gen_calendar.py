#!/usr/bin/env python3
"""Writes a realistic, reproducible calendar for the benchmark and the scale tests.

About 85 % single events over ten years (timed, multi-day and all-day) and
about 15 % recurring series of every kind the store expands, with exclusions
and moved occurrences; Japanese subjects and places; categories; some events
in a described time zone.

Usage: gen_calendar.py OUT.ics [--events N] [--seed S] [--first-year Y] [--series-share F]
"""

import argparse
import datetime as dt
import random

SUBJECTS = ["定例会議", "打ち合わせ", "歯医者", "誕生日", "出張", "研修", "ランチ", "飲み会", "健康診断",
            "プロジェクト報告", "顧客訪問", "引っ越し準備", "ジム", "英会話", "病院", "面接", "締め切り",
            "家族旅行", "買い物", "資料作成", "電話会議", "勉強会", "美容院", "授業参観", "納品"]
PLACES = ["本社 3F 会議室", "新宿", "渋谷駅前", "大阪支社", "自宅", "名古屋", "オンライン", "横浜",
          "品川プリンスホテル", "京都", "札幌", "", "", ""]
CATEGORIES = ["仕事", "個人", "休日", "重要", "家族", "趣味", "Business", "旅行"]
WEEKDAYS = ["MO", "TU", "WE", "TH", "FR", "SA", "SU"]

TOKYO_ZONE = [
    "BEGIN:VTIMEZONE", "TZID:Asia/Tokyo", "BEGIN:STANDARD", "DTSTART:19700101T000000",
    "TZOFFSETFROM:+0900", "TZOFFSETTO:+0900", "TZNAME:JST", "END:STANDARD", "END:VTIMEZONE",
]
BERLIN_ZONE = [
    "BEGIN:VTIMEZONE", "TZID:Europe/Berlin",
    "BEGIN:DAYLIGHT", "TZOFFSETFROM:+0100", "TZOFFSETTO:+0200", "TZNAME:CEST", "DTSTART:19810329T020000",
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", "END:DAYLIGHT",
    "BEGIN:STANDARD", "TZOFFSETFROM:+0200", "TZOFFSETTO:+0100", "TZNAME:CET", "DTSTART:19961027T030000",
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU", "END:STANDARD", "END:VTIMEZONE",
]


def fold(line):
    """Cuts a content line into pieces of at most 75 octets, never inside a character."""
    data = line.encode("utf-8")
    out, first = [], True
    while data or first:
        room = 75 if first else 74
        cut = min(room, len(data))
        while 0 < cut < len(data) and (data[cut] & 0xC0) == 0x80:
            cut -= 1
        out.append((b"" if first else b" ") + data[:cut])
        data = data[cut:]
        first = False
    return b"\r\n".join(out) + b"\r\n"


def escape(text):
    return text.replace("\\", "\\\\").replace(";", "\\;").replace(",", "\\,").replace("\n", "\\n")


def stamp(t):
    return t.strftime("%Y%m%dT%H%M%S")


class Generator:
    def __init__(self, seed, first_year):
        self.rng = random.Random(seed)
        self.first = dt.datetime(first_year, 1, 1)
        self.serial = 0

    def uid(self):
        self.serial += 1
        return "gen-%06d-%08x@mirovel.example" % (self.serial, self.rng.getrandbits(32))

    def start(self):
        day = self.first + dt.timedelta(days=self.rng.randrange(3652))
        return day.replace(hour=self.rng.choice([8, 9, 10, 11, 13, 14, 15, 16, 18, 19, 20]),
                           minute=self.rng.choice([0, 0, 0, 15, 30, 30, 45]))

    def texts(self):
        r = self.rng
        lines = ["SUMMARY:" + escape(r.choice(SUBJECTS) + ("" if r.random() < 0.7 else " (%d)" % r.randint(2, 9)))]
        place = r.choice(PLACES)
        if place:
            lines.append("LOCATION:" + escape(place))
        cats = r.sample(CATEGORIES, r.choice([0, 1, 1, 1, 2]))
        if cats:
            lines.append("CATEGORIES:" + ",".join(escape(c) for c in cats))
        if r.random() < 0.15:
            lines.append("DESCRIPTION:" + escape("持ち物: 資料一式、ノートパソコン。\n" * r.randint(1, 3)))
        if r.random() < 0.1:
            lines += ["BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER:-PT15M", "DESCRIPTION:Reminder", "END:VALARM"]
        return lines

    def times(self, start, minutes, zoned):
        if zoned:
            return ["DTSTART;TZID=%s:%s" % (zoned, stamp(start)),
                    "DTEND;TZID=%s:%s" % (zoned, stamp(start + dt.timedelta(minutes=minutes)))]
        return ["DTSTART:" + stamp(start), "DTEND:" + stamp(start + dt.timedelta(minutes=minutes))]

    def single(self):
        r = self.rng
        start = self.start()
        kind = r.random()
        if kind < 0.12:  # all-day, sometimes several days
            day = start.date()
            length = r.choice([1, 1, 1, 2, 3])
            when = ["DTSTART;VALUE=DATE:" + day.strftime("%Y%m%d"),
                    "DTEND;VALUE=DATE:" + (day + dt.timedelta(days=length)).strftime("%Y%m%d")]
        elif kind < 0.2:  # timed over several days
            when = self.times(start, r.randint(1, 4) * 1440 + r.choice([0, 120, 600]), None)
        elif kind < 0.25:  # in UTC
            utc = start - dt.timedelta(hours=9)
            when = ["DTSTART:" + stamp(utc) + "Z", "DURATION:PT%dM" % r.choice([30, 60, 90])]
        else:
            zone = None
            roll = r.random()
            if roll < 0.05:
                zone = "Asia/Tokyo"
            elif roll < 0.08:
                zone = "Europe/Berlin"
            when = self.times(start, r.choice([30, 60, 60, 60, 90, 120, 180]), zone)
        return [self.event(when + self.texts())]

    def series(self):
        r = self.rng
        start = self.start()
        wd = WEEKDAYS[start.weekday()]
        rules = [
            "FREQ=DAILY;COUNT=%d" % r.randint(3, 30),
            "FREQ=DAILY;INTERVAL=%d;UNTIL=%sZ" % (r.randint(1, 3), stamp(start + dt.timedelta(days=r.randint(10, 400)))),
            "FREQ=WEEKLY",
            "FREQ=WEEKLY;BYDAY=MO,WE,FR;COUNT=%d" % r.randint(5, 60),
            "FREQ=WEEKLY;INTERVAL=2;BYDAY=%s;WKST=SU" % wd,
            "FREQ=WEEKLY;UNTIL=%s" % (start + dt.timedelta(weeks=r.randint(4, 100))).strftime("%Y%m%d"),
            "FREQ=MONTHLY;BYMONTHDAY=%d" % r.choice([1, 10, 15, 25, -1]),
            "FREQ=MONTHLY;BYDAY=%d%s" % (r.choice([1, 2, 3, -1]), wd),
            "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1;COUNT=%d" % r.randint(6, 36),
            "FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=31",
            "FREQ=YEARLY",
            "FREQ=YEARLY;BYMONTH=%d;BYDAY=2MO" % r.randint(1, 12),
            "FREQ=YEARLY;BYYEARDAY=100,200;COUNT=10",
            "FREQ=YEARLY;BYWEEKNO=%d;BYDAY=%s" % (r.randint(1, 52), wd),
        ]
        rule = r.choice(rules)
        # Most real series end (a course, a project, a season); a few run on.
        if "COUNT" not in rule and "UNTIL" not in rule and r.random() < 0.85:
            span = dt.timedelta(days=r.randint(60, 3 * 365) if "YEARLY" not in rule else r.randint(3, 8) * 365)
            rule += ";UNTIL=" + stamp(start + span) + "Z"
        all_day = rule.startswith("FREQ=YEARLY") and r.random() < 0.5
        if all_day:
            when = ["DTSTART;VALUE=DATE:" + start.strftime("%Y%m%d"),
                    "DTEND;VALUE=DATE:" + (start + dt.timedelta(days=1)).strftime("%Y%m%d")]
        else:
            when = self.times(start, r.choice([30, 60, 90]), "Asia/Tokyo" if r.random() < 0.1 else None)
        uid = self.uid()
        body = when + ["RRULE:" + rule] + self.texts()
        # Some instances excluded, some moved, counted from the series' own
        # early instances so that they exist for most rules.
        early = [start + dt.timedelta(days=7 * k) for k in range(1, 4)] if "WEEKLY" in rule and "BYDAY" not in rule \
            else [start + dt.timedelta(days=k) for k in range(1, 3)] if rule.startswith("FREQ=DAILY;COUNT") else []
        out = []
        if early and r.random() < 0.5:
            t = early[0]
            body.append("EXDATE:" + (t.strftime("%Y%m%d") if all_day else stamp(t)))
        out.append(self.event(body, uid))
        if len(early) > 1 and not all_day and "TZID" not in when[0] and r.random() < 0.5:
            orig = early[1]
            moved = orig + dt.timedelta(hours=r.choice([1, 2, 24]))
            out.append(self.event(["RECURRENCE-ID:" + stamp(orig)] + self.times(moved, 60, None)
                                  + ["SUMMARY:" + escape(r.choice(SUBJECTS) + "（変更）")], uid))
        return out

    def event(self, lines, uid=None):
        head = ["BEGIN:VEVENT", "UID:" + (uid or self.uid()), "DTSTAMP:20090101T000000Z"]
        return head + lines + ["END:VEVENT"]


def main():
    parser = argparse.ArgumentParser(description="Writes a deterministic test calendar.")
    parser.add_argument("out")
    parser.add_argument("--events", type=int, default=10000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--first-year", type=int, default=2005)
    parser.add_argument("--series-share", type=float, default=0.15,
                        help="the share of events that are recurring series (0.15: about 500 instances a month)")
    args = parser.parse_args()
    gen = Generator(args.seed, args.first_year)
    events = []
    produced = 0
    while produced < args.events:
        if gen.rng.random() < args.series_share:
            group = gen.series()
        else:
            group = gen.single()
        events.append(group)
        produced += 1
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Mirovel//gen_calendar//JA", "CALSCALE:GREGORIAN",
             "X-WR-CALNAME:テスト用カレンダー"]
    lines += TOKYO_ZONE + BERLIN_ZONE
    with open(args.out, "wb") as f:
        for line in lines:
            f.write(fold(line))
        for group in events:
            for ev in group:
                for line in ev:
                    f.write(fold(line))
        f.write(fold("END:VCALENDAR"))


if __name__ == "__main__":
    main()
