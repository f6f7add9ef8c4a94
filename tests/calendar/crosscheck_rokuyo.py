#!/usr/bin/env python3
"""Compares `mvtool rokuyo` with an independent reckoning of the lunisolar
calendar whose new moons and solar terms come from PyEphem (libastro).

Usage: crosscheck_rokuyo.py WINE-EXEC MVTOOL.EXE [FIRST LAST | YEAR,YEAR,...]

The calendar's rules, in Japan time: a lunar month starts on the day of a new
moon; the month holding the winter solstice is the 11th; in a lunar year of
thirteen months (solstice month to solstice month) the first month that holds
no principal solar term (the Sun's apparent longitude a multiple of 30
degrees) is a leap month and repeats the number before it.
"""
import datetime as dt
import subprocess
import sys

import ephem

JST = 9 * ephem.hour
NAMES = ["大安", "赤口", "先勝", "友引", "先負", "仏滅"]


def japan_day(moment):
    """The civil date in Japan of an ephem date (UT)."""
    return ephem.Date(moment + JST).datetime().date()


def apparent_longitude(moment):
    sun = ephem.Sun(moment)
    of_date = ephem.Equatorial(sun.g_ra, sun.g_dec, epoch=moment)
    return float(ephem.Ecliptic(of_date, epoch=moment).lon)


def solar_term(degrees, guess):
    """The moment near `guess` when the Sun's apparent longitude is `degrees`."""
    target = ephem.degrees(str(degrees))

    def behind(moment):
        difference = (apparent_longitude(moment) - target) % (2 * ephem.pi)
        return difference - 2 * ephem.pi if difference > ephem.pi else difference

    return ephem.Date(ephem.newton(behind, guess, guess + 1))


def solstice_day(year):
    return japan_day(ephem.next_solstice(ephem.Date((year, 12, 1))))


def lunar_calendar(first_year, last_year):
    """{date: (month, day, leap)} for every day of the Gregorian years."""
    starts = []  # days on which lunar months begin
    moment = ephem.Date((first_year - 2, 10, 1))
    while True:
        moment = ephem.next_new_moon(moment)
        day = japan_day(moment)
        starts.append(day)
        if day > dt.date(last_year + 2, 1, 31):
            break
    terms = set()
    guess = ephem.Date((first_year - 2, 12, 1))
    for step in range((last_year - first_year + 4) * 12):
        degrees = (270 + 30 * step) % 360
        moment = solar_term(degrees, guess)
        terms.add(japan_day(moment))
        guess = ephem.Date(moment + 30.4)

    def month_holding(day):
        return max(i for i, start in enumerate(starts) if start <= day)

    result = {}
    for year in range(first_year - 1, last_year + 1):
        first, last = month_holding(solstice_day(year)), month_holding(solstice_day(year + 1))
        leap_at = None
        if last - first == 13:
            leap_at = next(i for i in range(first + 1, last)
                           if not any(starts[i] <= t < starts[i + 1] for t in terms))
        number = 11
        for i in range(first, last):
            if i != first and i != leap_at:
                number = number % 12 + 1
            length = (starts[i + 1] - starts[i]).days
            for offset in range(length):
                day = starts[i] + dt.timedelta(days=offset)
                if first_year <= day.year <= last_year:
                    result[day] = (number, offset + 1, i == leap_at)
    return result


def expected_line(day, lunar):
    month, lunar_day, leap = lunar
    return "%s\t旧暦 %s%d月%d日\t%s" % (day.isoformat(), "閏" if leap else "", month, lunar_day,
                                      NAMES[(month + lunar_day) % 6])


def main():
    if len(sys.argv) not in (3, 4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    wine, tool = sys.argv[1], sys.argv[2]
    if len(sys.argv) == 5:
        years = list(range(int(sys.argv[3]), int(sys.argv[4]) + 1))
    elif len(sys.argv) == 4:
        years = sorted(int(y) for y in sys.argv[3].split(","))
    else:
        years = list(range(1873, 2201))
    result = subprocess.run([wine, tool, "rokuyo", str(years[0]), "--to", str(years[-1])],
                            capture_output=True, text=True, encoding="utf-8")
    if result.returncode != 0:
        print("mvtool failed:", result.returncode, result.stderr)
        return 1
    ours = {line.split("\t", 1)[0]: line for line in result.stdout.split("\n") if line}

    failures = 0
    checked = 0
    wanted = set(years)
    # Contiguous runs of years, each reckoned with a year of context.
    runs = []
    for year in years:
        if runs and year == runs[-1][1] + 1:
            runs[-1][1] = year
        else:
            runs.append([year, year])
    for first, last in runs:
        for day, lunar in sorted(lunar_calendar(first, last).items()):
            if day.year not in wanted:
                continue
            checked += 1
            want = expected_line(day, lunar)
            got = ours.get(day.isoformat())
            if got != want:
                failures += 1
                if failures <= 20:
                    print("differs: mvtool %r, PyEphem %r" % (got, want))
    print("%d days of %d years compared, %d differ" % (checked, len(years), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
