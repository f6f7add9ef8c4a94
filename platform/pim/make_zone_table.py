#!/usr/bin/env python3
"""Generates the store's built-in zone table (zone_table_data.inc) from the
build machine's time-zone database.

    make_zone_table.py ZONEINFO_DIR WINDOWS_ZONES_XML OUTPUT

ZONEINFO_DIR is the compiled IANA database (Debian's tzdata:
/usr/share/zoneinfo). Its tzdata.zi names every zone and link; the zone's
compiled TZif file gives its UTC offsets: each change from 1970 on, and the
POSIX TZ rule of its footer for the years after the last one.
WINDOWS_ZONES_XML is CLDR's windowsZones.xml (Debian's unicode-cldr-core);
its territory "001" entries give the IANA zone of each Windows zone name
("Tokyo Standard Time" -> Asia/Tokyo).

The output holds data only; platform/pim/zone_table.cpp defines the types it
fills and reads it. Kept small: a link and a Windows name point at the data of
the zone they name, zones whose offsets are the same from 1970 on share one
record, offsets are one byte (an index into one list of distinct offsets), and
changes that the zone's POSIX rule predicts are left out.

Before writing, every zone is checked: the kept changes and rule must give the
TZif file's offset at each of its changes from 1970 to 2037 (and around them)
and at each change the rule predicts up to 2040. Anything missing or
inconsistent stops the build with a message; the table is never empty.
Standard library only.
"""

import os
import struct
import sys
import xml.etree.ElementTree as ElementTree

SECONDS_PER_DAY = 86400
# From the TZif file's last change on (2037 at the latest), file and table
# read the same rule.
CHECK_UNTIL_YEAR = 2040


class Failure(Exception):
    pass


# ---------------------------------------------------------------------------
# Dates

def days_from_civil(y, m, d):
    y -= m <= 2
    era = (y if y >= 0 else y - 399) // 400
    yoe = y - era * 400
    doy = (153 * (m + (-3 if m > 2 else 9)) + 2) // 5 + d - 1
    doe = yoe * 365 + yoe // 4 - yoe // 100 + doy
    return era * 146097 + doe - 719468


def year_of_days(days):
    z = days + 719468
    era = (z if z >= 0 else z - 146096) // 146097
    doe = z - era * 146097
    yoe = (doe - doe // 1460 + doe // 36524 - doe // 146096) // 365
    y = yoe + era * 400
    doy = doe - (365 * yoe + yoe // 4 - yoe // 100)
    mp = (5 * doy + 2) // 153
    m = mp + (3 if mp < 10 else -9)
    return y + (m <= 2)


def is_leap(y):
    return y % 4 == 0 and (y % 100 != 0 or y % 400 == 0)


def days_in_month(y, m):
    if m == 2:
        return 29 if is_leap(y) else 28
    return 30 if m in (4, 6, 9, 11) else 31


# ---------------------------------------------------------------------------
# POSIX TZ rules ("EST5EDT,M3.2.0,M11.1.0"), the footer of a TZif file.
# Offsets here are seconds east of UTC (the TZ string counts west).

KIND_NONE, KIND_JULIAN, KIND_ZERO_BASED, KIND_MONTH = 0, 1, 2, 3


class RuleDate:
    def __init__(self, kind=KIND_NONE, month=0, week=0, weekday=0, day=0, time=0):
        self.kind, self.month, self.week, self.weekday, self.day, self.time = kind, month, week, weekday, day, time

    def key(self):
        return (self.kind, self.month, self.week, self.weekday, self.day, self.time)

    def day_in(self, year):
        """Days since 1970-01-01 of the rule's date in `year`."""
        jan1 = days_from_civil(year, 1, 1)
        if self.kind == KIND_JULIAN:  # 1..365, 29 February never counted
            return jan1 + self.day - 1 + (1 if is_leap(year) and self.day >= 60 else 0)
        if self.kind == KIND_ZERO_BASED:  # 0..365, 29 February counted
            return jan1 + min(self.day, 365 if is_leap(year) else 364)
        first = days_from_civil(year, self.month, 1)
        first_weekday = (first + 4) % 7  # 1970-01-01 was a Thursday
        day = 1 + (self.weekday - first_weekday) % 7 + 7 * (self.week - 1)
        while day > days_in_month(year, self.month):
            day -= 7
        return first + day - 1


class PosixRule:
    def __init__(self, standard, daylight=None, start=None, end=None):
        self.standard = standard
        self.daylight = standard if daylight is None else daylight
        self.start = start or RuleDate()
        self.end = end or RuleDate()

    def has_daylight(self):
        return self.start.kind != KIND_NONE

    def key(self):
        return (self.standard, self.daylight, self.start.key(), self.end.key())

    def changes_of_year(self, year):
        """[(utc, offset after, order)] of the rule's two changes in `year`."""
        if not self.has_daylight():
            return []
        begins = self.start.day_in(year) * SECONDS_PER_DAY + self.start.time - self.standard
        ends = self.end.day_in(year) * SECONDS_PER_DAY + self.end.time - self.daylight
        return [(begins, self.daylight, 0), (ends, self.standard, 1)]

    def changes_around(self, year):
        """The changes of the year and its neighbours, in the order they take effect."""
        cache = self.__dict__.setdefault('around', {})
        if year not in cache:
            changes = []
            for y in (year - 1, year, year + 1):
                changes += [(t, y, order, offset) for t, offset, order in self.changes_of_year(y)]
            cache[year] = [(t, offset) for t, _, _, offset in sorted(changes)]
        return cache[year]

    def offset_at(self, utc):
        if not self.has_daylight():
            return self.standard
        offset = self.standard
        for t, after in self.changes_around(year_of_days(utc // SECONDS_PER_DAY)):
            if t > utc:
                break
            offset = after
        return offset


def parse_posix_rule(text):
    pos = 0

    def name():
        nonlocal pos
        if pos < len(text) and text[pos] == '<':
            close = text.find('>', pos)
            if close < 0:
                raise Failure('unclosed <name> in TZ rule ' + text)
            pos = close + 1
            return
        begin = pos
        while pos < len(text) and text[pos].isalpha():
            pos += 1
        if pos - begin < 3:
            raise Failure('bad zone abbreviation in TZ rule ' + text)

    def number():
        nonlocal pos
        begin = pos
        while pos < len(text) and text[pos].isdigit():
            pos += 1
        if begin == pos:
            raise Failure('number expected in TZ rule ' + text)
        return int(text[begin:pos])

    def time_of_day():
        """[+-]hh[:mm[:ss]] in seconds."""
        nonlocal pos
        sign = 1
        if pos < len(text) and text[pos] in '+-':
            sign = -1 if text[pos] == '-' else 1
            pos += 1
        seconds = number() * 3600
        for scale in (60, 1):
            if pos < len(text) and text[pos] == ':':
                pos += 1
                seconds += number() * scale
            else:
                break
        return sign * seconds

    def date():
        nonlocal pos
        if text[pos] == 'J':
            pos += 1
            d = RuleDate(KIND_JULIAN, day=number())
        elif text[pos] == 'M':
            pos += 1
            month = number()
            if text[pos] != '.':
                raise Failure('bad M rule in ' + text)
            pos += 1
            week = number()
            if text[pos] != '.':
                raise Failure('bad M rule in ' + text)
            pos += 1
            d = RuleDate(KIND_MONTH, month=month, week=week, weekday=number())
            if not (1 <= month <= 12 and 1 <= week <= 5 and 0 <= d.weekday <= 6):
                raise Failure('bad M rule in ' + text)
        else:
            d = RuleDate(KIND_ZERO_BASED, day=number())
        d.time = 7200
        if pos < len(text) and text[pos] == '/':
            pos += 1
            d.time = time_of_day()
        return d

    name()
    standard = -time_of_day()
    if pos == len(text):
        return PosixRule(standard)
    name()
    daylight = standard + 3600
    if pos < len(text) and text[pos] != ',':
        daylight = -time_of_day()
    if pos == len(text) or text[pos] != ',':
        raise Failure('daylight saving without dates in TZ rule ' + text)
    pos += 1
    start = date()
    if pos == len(text) or text[pos] != ',':
        raise Failure('daylight saving without an end in TZ rule ' + text)
    pos += 1
    end = date()
    if pos != len(text):
        raise Failure('unexpected text in TZ rule ' + text)
    return PosixRule(standard, daylight, start, end)


# ---------------------------------------------------------------------------
# TZif files (RFC 8536), version 2 or later: the 64-bit data and the footer.

def read_tzif(path):
    with open(path, 'rb') as f:
        data = f.read()

    def header(at):
        if data[at:at + 4] != b'TZif':
            raise Failure(path + ' is not a TZif file')
        return data[at + 4], struct.unpack('>6l', data[at + 20:at + 44])

    version, counts = header(0)
    if version < ord('2'):
        raise Failure(path + ' is a version 1 TZif file (no 64-bit data, no TZ rule)')
    isut, isstd, leap, time, types, chars = counts
    at = 44 + time * 5 + types * 6 + chars + leap * 8 + isstd + isut
    _, counts = header(at)
    isut, isstd, leap, time, types, chars = counts
    at += 44
    times = struct.unpack('>%dq' % time, data[at:at + 8 * time])
    at += 8 * time
    indexes = data[at:at + time]
    at += time
    offsets = [struct.unpack('>l', data[at + 6 * i:at + 6 * i + 4])[0] for i in range(types)]
    at += types * 6 + chars + leap * 12 + isstd + isut
    footer = data[at:].split(b'\n')
    if len(footer) < 3 or footer[0] != b'':
        raise Failure(path + ' has no TZ rule footer')
    changes = [(t, offsets[i]) for t, i in zip(times, indexes)]
    rule = parse_posix_rule(footer[1].decode('ascii')) if footer[1] else None
    if rule is None:
        rule = PosixRule(changes[-1][1] if changes else offsets[0])
    return changes, offsets[0], rule


class Source:
    """A zone as its TZif file says it."""

    def __init__(self, path):
        self.changes, self.first_offset, self.rule = read_tzif(path)

    def offset_at(self, utc):
        if not self.changes or utc < self.changes[0][0]:
            return self.first_offset if self.changes else self.rule.offset_at(utc)
        if utc > self.changes[-1][0]:
            return self.rule.offset_at(utc)
        return offset_of_change_at(self.changes, utc)


def offset_of_change_at(changes, utc):
    """The offset of the last of `changes` (utc, offset pairs, in order) at
    or before `utc`, which is not before the first."""
    lo, hi = 0, len(changes)
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if changes[mid][0] <= utc:
            lo = mid
        else:
            hi = mid
    return changes[lo][1]


class Compact:
    """A zone as the table keeps it. The same reading as zone_table.cpp's:
    no changes: the rule throughout; before the first change: the offset of
    1970; from the last change on: the rule; otherwise the last change's."""

    def __init__(self, initial, changes, rule):
        self.initial, self.changes, self.rule = initial, changes, rule

    def offset_at(self, utc):
        if not self.changes:
            return self.rule.offset_at(utc)
        if utc < self.changes[0][0]:
            return self.initial
        if utc >= self.changes[-1][0]:
            return self.rule.offset_at(utc)
        return offset_of_change_at(self.changes, utc)

    def key(self):
        return (self.initial, tuple(self.changes), self.rule.key())


def compact(source):
    initial = source.offset_at(0)
    changes = []
    last = initial
    for t, _ in source.changes:
        if t <= 0:
            continue
        after = source.offset_at(t)
        if after != last:
            changes.append((t, after))
            last = after
    # Changes the rule gives anyway are dropped from the end, but the first of
    # them is kept: from it on the rule is right, before it the kept changes.
    predicted = set()
    if source.rule.has_daylight() and changes:
        first_year = year_of_days(changes[0][0] // SECONDS_PER_DAY) - 1
        for year in range(first_year, 2040):
            for t, offset, _ in source.rule.changes_of_year(year):
                predicted.add((t, offset))
    kept = len(changes)
    while kept > 0 and changes[kept - 1] in predicted:
        kept -= 1
    if kept < len(changes) and changes[kept] in predicted:
        kept += 1
    return Compact(initial, changes[:kept], source.rule), Compact(initial, changes, source.rule)


def agrees(source, table):
    instants = {0}
    for t, _ in source.changes:
        if t >= 0:
            instants.update((t - 1, t, t + 1))
    for year in range(1970, CHECK_UNTIL_YEAR + 1):
        instants.add(days_from_civil(year, 1, 1) * SECONDS_PER_DAY)
        instants.add(days_from_civil(year, 7, 1) * SECONDS_PER_DAY)
        for t, _, _ in source.rule.changes_of_year(year):
            instants.update((t - 1, t, t + 1))
    for t in sorted(instants):
        if t >= 0 and source.offset_at(t) != table.offset_at(t):
            return 'at %d the file says %d, the table %d' % (t, source.offset_at(t), table.offset_at(t))
    return None


# ---------------------------------------------------------------------------
# Names

def zone_names(zoneinfo):
    """{name: target} for every zone (its own target) and link of tzdata.zi."""
    path = os.path.join(zoneinfo, 'tzdata.zi')
    if not os.path.isfile(path):
        raise Failure(path + ' is missing (Debian package tzdata)')
    names, version = {}, 'unknown'
    with open(path, encoding='utf-8') as f:
        for line in f:
            fields = line.split()
            if line.startswith('# version') and len(fields) >= 3:
                version = fields[2]
            elif fields and fields[0] == 'Z':
                names[fields[1]] = fields[1]
            elif fields and fields[0] == 'L':
                names[fields[2]] = fields[1]
    for name in names:  # a link to a link: to the zone at its end
        hops = 0
        while names.get(names[name], names[name]) != names[name] and hops < 16:
            names[name] = names[names[name]]
            hops += 1
    return names, version


def windows_names(path):
    """{Windows zone name: IANA name}, from the territory-001 entries."""
    if not os.path.isfile(path):
        raise Failure(path + ' is missing (Debian package unicode-cldr-core)')
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as e:
        raise Failure('%s is not readable XML: %s' % (path, e))
    out, version = {}, 'unknown'
    for table in root.iter('mapTimezones'):
        version = table.get('typeVersion', version)
    for entry in root.iter('mapZone'):
        if entry.get('territory') == '001':
            out[entry.get('other')] = entry.get('type').split()[0]
    return out, version


def fold(name):
    return name.lower().encode('utf-8')


# ---------------------------------------------------------------------------

def build(zoneinfo, windows_xml):
    names, tz_version = zone_names(zoneinfo)
    windows, cldr_version = windows_names(windows_xml)
    if len(names) < 300 or len(windows) < 100:
        raise Failure('too few zones: %d IANA names in %s, %d Windows names in %s'
                      % (len(names), zoneinfo, len(windows), windows_xml))

    zones, zone_of_key, zone_of_target = [], {}, {}
    for target in sorted(set(names.values())):
        path = os.path.join(zoneinfo, target)
        if not os.path.isfile(path):
            raise Failure('%s is missing: tzdata.zi names the zone %s' % (path, target))
        source = Source(path)
        table, whole = compact(source)
        problem = agrees(source, table)
        if problem:
            table = whole
            problem = agrees(source, table)
        if problem:
            raise Failure('zone %s cannot be kept: %s' % (target, problem))
        key = table.key()
        if key not in zone_of_key:
            zone_of_key[key] = len(zones)
            zones.append(table)
        zone_of_target[target] = zone_of_key[key]

    entries = {name: zone_of_target[target] for name, target in names.items()}
    for windows_name, iana in windows.items():
        target = names.get(iana)
        if target is None:
            raise Failure('%s maps "%s" to %s, which tzdata does not have' % (windows_xml, windows_name, iana))
        if windows_name in entries and entries[windows_name] != zone_of_target[target]:
            raise Failure('the Windows name "%s" is also an IANA zone with other offsets' % windows_name)
        entries[windows_name] = zone_of_target[target]
    folded = {}
    for name, zone in entries.items():
        if not name.isascii() or '\0' in name:
            raise Failure('unexpected zone name %r' % name)
        other = folded.setdefault(fold(name), (name, zone))
        if other[1] != zone:
            raise Failure('"%s" and "%s" differ only in case but not in offsets' % (name, other[0]))
    for must in ('Asia/Tokyo', 'America/New_York', 'Etc/UTC', 'Tokyo Standard Time'):
        if must not in entries:
            raise Failure('the table would lack ' + must)
    return zones, entries, 'tzdata %s, CLDR windowsZones %s' % (tz_version, cldr_version)


def emit(zones, entries, version):
    offsets = sorted({z.initial for z in zones} | {o for z in zones for _, o in z.changes})
    if len(offsets) > 256:
        raise Failure('more than 256 distinct offsets')
    offset_index = {o: i for i, o in enumerate(offsets)}
    rules, rule_index = [], {}
    for z in zones:
        if z.rule.key() not in rule_index:
            rule_index[z.rule.key()] = len(rules)
            rules.append(z.rule)

    out = ['// Generated by platform/pim/make_zone_table.py from ' + version + '.',
           '// Do not edit: rebuild to refresh it from the machine\'s time-zone database.',
           '']
    out.append('constexpr char zoneTableSource[] = "%s";' % version)
    out.append('')
    out.append('constexpr std::int32_t offsets[] = {')
    out += wrap([str(o) for o in offsets])
    out.append('};')
    out.append('')
    out.append('// standard, daylight; the start and end of daylight saving: kind, month, week, weekday, day, time')
    out.append('constexpr PosixRule rules[] = {')
    for r in rules:
        def date(d):
            return '{%d, %d, %d, %d, %d, %d}' % (d.kind, d.month, d.week, d.weekday, d.day, d.time)
        out.append('    {%d, %d, %s, %s},' % (r.standard, r.daylight, date(r.start), date(r.end)))
    out.append('};')
    out.append('')
    times, offs, records = [], [], []
    for z in zones:
        records.append('{%d, %d, %d, %d}' % (len(times), len(z.changes), offset_index[z.initial], rule_index[z.rule.key()]))
        for t, o in z.changes:
            if not 0 < t < 2 ** 32:
                raise Failure('a change outside 1970-2106')
            times.append(str(t))
            offs.append(str(offset_index[o]))
    if len(times) >= 2 ** 32 or len(rules) >= 2 ** 16 or max(len(z.changes) for z in zones) >= 2 ** 16:
        raise Failure('table too large for its fields')
    out.append('// UTC seconds since 1970 of each change, zone after zone')
    out.append('constexpr std::uint32_t changeTimes[] = {')
    out += wrap(times)
    out.append('};')
    out.append('// the offset from each change on, as an index into offsets')
    out.append('constexpr std::uint8_t changeOffsets[] = {')
    out += wrap(offs)
    out.append('};')
    out.append('')
    out.append('// first change, number of changes, offset of 1970 (index into offsets), rule')
    out.append('constexpr ZoneRecord zones[] = {')
    out += wrap(records)
    out.append('};')
    out.append('')
    ordered = sorted(entries.items(), key=lambda e: fold(e[0]))
    blob, index = [], []
    at = 0
    for name, zone in ordered:
        index.append('{%d, %d}' % (at, zone))
        blob.append(name)
        at += len(name) + 1
    if at >= 2 ** 16 or len(zones) >= 2 ** 16:
        raise Failure('too many names for 16-bit fields')
    out.append('// every name, each ended by a NUL, in the order of their lower-case forms')
    out.append('constexpr char nameText[] =')
    line = '    "'
    for name in blob:
        piece = name + '\\0'
        if len(line) + len(piece) > 110:
            out.append(line + '"')
            line = '    "'
        line += piece
    out.append(line + '";')
    out.append('// where each name begins in nameText, and its zone')
    out.append('constexpr NameRecord names[] = {')
    out += wrap(index)
    out.append('};')
    out.append('')
    size = (4 * len(offsets) + 24 * len(rules) + 5 * len(times) + 12 * len(zones) + at + 4 * len(index))
    summary = ('%d names, %d zones, %d changes, %d rules, %d offsets: about %d bytes'
               % (len(entries), len(zones), len(times), len(rules), len(offsets), size))
    out.insert(2, '// ' + summary + '.')
    return '\n'.join(out) + '\n', summary


def wrap(items, width=110):
    lines, line = [], '   '
    for item in items:
        piece = ' ' + item + ','
        if len(line) + len(piece) > width:
            lines.append(line)
            line = '   '
        line += piece
    if line.strip():
        lines.append(line)
    return lines


def main(argv):
    if len(argv) != 4:
        sys.stderr.write('usage: make_zone_table.py ZONEINFO_DIR WINDOWS_ZONES_XML OUTPUT\n')
        return 2
    try:
        zones, entries, version = build(argv[1], argv[2])
        text, summary = emit(zones, entries, version)
    except (Failure, OSError, struct.error, IndexError, ValueError, UnicodeError) as e:
        sys.stderr.write('make_zone_table.py: cannot build the zone table: %s\n' % e)
        return 1
    temporary = argv[3] + '.new'
    with open(temporary, 'w', encoding='ascii', newline='\n') as f:
        f.write(text)
    os.replace(temporary, argv[3])
    print('zone table: ' + summary + ' (' + version + ')')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
