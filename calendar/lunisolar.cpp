#include "calendar/lunisolar.h"

#include "base/dates.h"

#include <cmath>
#include <iterator>
#include <vector>

const wchar_t* const rokuyoNames[rokuyoCount] = {L"大安", L"赤口", L"先勝", L"友引", L"先負", L"仏滅"};

namespace {

const double pi = 3.14159265358979323846;
const double degree = pi / 180;
const double arcsecond = degree / 3600;

// Julian Day of 1 January 1970 00:00 UT, and of the standard epoch J2000.0.
const double unixEpochJd = 2440587.5;
const double j2000 = 2451545.0;
const double japanOffsetDays = 9.0 / 24;

double normalisedDegrees(double angle)
{
    angle = std::fmod(angle, 360.0);
    return angle < 0 ? angle + 360 : angle;
}

// ---------------------------------------------------------------------------
// Time scales. The astronomy runs in Terrestrial Time; the calendar counts
// days of civil time in Japan. Between them lies ΔT, the Earth's rotation
// lagging behind uniform time, here as Espenak and Meeus's polynomials in the
// decimal year.

double deltaTSeconds(double y)
{
    if (y < 1800) {
        double u = (y - 1820) / 100;
        return -20 + 32 * u * u;
    }
    if (y < 1860) {
        double t = y - 1800;
        return 13.72 + t * (-0.332447 +
                            t * (0.0068612 +
                                 t * (0.0041116 + t * (-0.00037436 + t * (0.0000121272 +
                                                                          t * (-0.0000001699 + t * 0.000000000875))))));
    }
    if (y < 1900) {
        double t = y - 1860;
        return 7.62 + t * (0.5737 + t * (-0.251754 + t * (0.01680668 + t * (-0.0004473624 + t / 233174))));
    }
    if (y < 1920) {
        double t = y - 1900;
        return -2.79 + t * (1.494119 + t * (-0.0598939 + t * (0.0061966 - t * 0.000197)));
    }
    if (y < 1941) {
        double t = y - 1920;
        return 21.20 + t * (0.84493 + t * (-0.076100 + t * 0.0020936));
    }
    if (y < 1961) {
        double t = y - 1950;
        return 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
    }
    if (y < 1986) {
        double t = y - 1975;
        return 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
    }
    if (y < 2005) {
        double t = y - 2000;
        return 63.86 + t * (0.3345 + t * (-0.060374 + t * (0.0017275 + t * (0.000651814 + t * 0.00002373599))));
    }
    if (y < 2050) {
        double t = y - 2000;
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    double u = (y - 1820) / 100;
    if (y < 2150)
        return -20 + 32 * u * u - 0.5628 * (2150 - y);
    return -20 + 32 * u * u;
}

double decimalYearOf(double jd)
{
    return 2000 + (jd - j2000) / 365.2425;
}

// Terrestrial Time (as a Julian Ephemeris Day) of a moment counted in days
// since 1970-01-01 00:00 Japan time, and back.
double ephemerisDayOf(double japanDay)
{
    double jd = japanDay + unixEpochJd - japanOffsetDays;
    return jd + deltaTSeconds(decimalYearOf(jd)) / 86400;
}

double japanDayOf(double jde)
{
    double jd = jde - deltaTSeconds(decimalYearOf(jde)) / 86400;
    return jd - unixEpochJd + japanOffsetDays;
}

// ---------------------------------------------------------------------------
// The Sun: the Earth's heliocentric longitude and distance from a truncated
// VSOP87 series (amplitudes in 1e-8 radian or astronomical unit, phase,
// frequency per Julian millennium), turned into the Sun's apparent
// geocentric longitude with the frame correction, nutation and aberration.

struct PeriodicTerm {
    double amplitude;
    double phase;
    double frequency;
};

const PeriodicTerm earthL0[] = {
    {175347046, 0, 0},
    {3341656, 4.6692568, 6283.0758500},
    {34894, 4.62610, 12566.15170},
    {3497, 2.7441, 5753.3849},
    {3418, 2.8289, 3.5231},
    {3136, 3.6277, 77713.7715},
    {2676, 4.4181, 7860.4194},
    {2343, 6.1352, 3930.2097},
    {1324, 0.7425, 11506.7698},
    {1273, 2.0371, 529.6910},
    {1199, 1.1096, 1577.3435},
    {990, 5.233, 5884.927},
    {902, 2.045, 26.298},
    {857, 3.508, 398.149},
    {780, 1.179, 5223.694},
    {753, 2.533, 5507.553},
    {505, 4.583, 18849.228},
    {492, 4.205, 775.523},
    {357, 2.920, 0.067},
    {317, 5.849, 11790.629},
    {284, 1.899, 796.298},
    {271, 0.315, 10977.079},
    {243, 0.345, 5486.778},
    {206, 4.806, 2544.314},
    {205, 1.869, 5573.143},
    {202, 2.458, 6069.777},
    {156, 0.833, 213.299},
    {132, 3.411, 2942.463},
    {126, 1.083, 20.775},
    {115, 0.645, 0.980},
    {103, 0.636, 4694.003},
    {102, 0.976, 15720.839},
    {102, 4.267, 7.114},
    {99, 6.21, 2146.17},
    {98, 0.68, 155.42},
    {86, 5.98, 161000.69},
    {85, 1.30, 6275.96},
    {85, 3.67, 71430.70},
    {80, 1.81, 17260.15},
    {79, 3.04, 12036.46},
    {75, 1.76, 5088.63},
    {74, 3.50, 3154.69},
    {74, 4.68, 801.82},
    {70, 0.83, 9437.76},
    {62, 3.98, 8827.39},
    {61, 1.82, 7084.90},
    {57, 2.78, 6286.60},
    {56, 4.39, 14143.50},
    {56, 3.47, 6279.55},
    {52, 0.19, 12139.55},
    {52, 1.33, 1748.02},
    {51, 0.28, 5856.48},
    {49, 0.49, 1194.45},
    {41, 5.37, 8429.24},
    {41, 2.40, 19651.05},
    {39, 6.17, 10447.39},
    {37, 6.04, 10213.29},
    {37, 2.57, 1059.38},
    {36, 1.71, 2352.87},
    {36, 1.78, 6812.77},
    {33, 0.59, 17789.85},
    {30, 0.44, 83996.85},
    {30, 2.74, 1349.87},
    {25, 3.16, 4690.48},
};

const PeriodicTerm earthL1[] = {
    {628331966747, 0, 0},       {206059, 2.678235, 6283.075850},
    {4303, 2.6351, 12566.1517}, {425, 1.590, 3.523},
    {119, 5.796, 26.298},       {109, 2.966, 1577.344},
    {93, 2.59, 18849.23},       {72, 1.14, 529.69},
    {68, 1.87, 398.15},         {67, 4.41, 5507.55},
    {59, 2.89, 5223.69},        {56, 2.17, 155.42},
    {45, 0.40, 796.30},         {36, 0.47, 775.52},
    {29, 2.65, 7.11},           {21, 5.34, 0.98},
    {19, 1.85, 5486.78},        {19, 4.97, 213.30},
    {17, 2.99, 6275.96},        {16, 0.03, 2544.31},
    {16, 1.43, 2146.17},        {15, 1.21, 10977.08},
    {12, 2.83, 1748.02},        {12, 3.26, 5088.63},
    {12, 5.27, 1194.45},        {12, 2.08, 4694.00},
    {11, 0.77, 553.57},         {10, 1.30, 6286.60},
    {10, 4.24, 1349.87},        {9, 2.70, 242.73},
    {9, 5.64, 951.72},          {8, 5.30, 2352.87},
    {6, 2.65, 9437.76},         {6, 4.67, 4690.48},
};

const PeriodicTerm earthL2[] = {
    {52919, 0, 0},      {8720, 1.0721, 6283.0758}, {309, 0.867, 12566.152}, {27, 0.05, 3.52},   {16, 5.19, 26.30},
    {16, 3.68, 155.42}, {10, 0.76, 18849.23},      {9, 2.06, 77713.77},     {7, 0.83, 775.52},  {5, 4.66, 1577.34},
    {4, 1.03, 7.11},    {4, 3.44, 5573.14},        {3, 5.14, 796.30},       {3, 6.05, 5507.55}, {3, 1.19, 242.73},
    {3, 6.12, 529.69},  {3, 0.31, 398.15},         {3, 2.28, 553.57},       {2, 4.38, 5223.69}, {2, 3.75, 0.98},
};

const PeriodicTerm earthL3[] = {
    {289, 5.844, 6283.076}, {35, 0, 0},          {17, 5.49, 12566.15}, {3, 5.20, 155.42},
    {1, 4.72, 3.52},        {1, 5.30, 18849.23}, {1, 5.97, 242.73},
};

const PeriodicTerm earthL4[] = {
    {114, 3.142, 0},
    {8, 4.13, 6283.08},
    {1, 3.84, 12566.15},
};

const PeriodicTerm earthL5[] = {
    {1, 3.14, 0},
};

// The distance only scales the aberration (20.5" at 1 au), so its largest
// terms do.
const PeriodicTerm earthR0[] = {
    {100013989, 0, 0},          {1670700, 3.0984635, 6283.0758500}, {13956, 3.05525, 12566.15170},
    {3084, 5.1985, 77713.7715}, {1628, 1.1739, 5753.3849},          {1576, 2.8469, 7860.4194},
};

const PeriodicTerm earthR1[] = {
    {103019, 1.107490, 6283.075850},
    {1721, 1.0644, 12566.1517},
};

template <size_t n>
double seriesSum(const PeriodicTerm (&terms)[n], double tau)
{
    double sum = 0;
    for (const PeriodicTerm& term : terms)
        sum += term.amplitude * std::cos(term.phase + term.frequency * tau);
    return sum;
}

// Nutation in longitude, in arcseconds: the largest terms of the 1980
// theory, which leave well under 0.1".
struct NutationTerm {
    signed char d, m, mPrime, f, omega;
    double sine;      // 0.0001"
    double sinePerT;  // 0.0001" per Julian century
};

const NutationTerm nutationTerms[] = {
    {0, 0, 0, 0, 1, -171996, -174.2}, {-2, 0, 0, 2, 2, -13187, -1.6}, {0, 0, 0, 2, 2, -2274, -0.2},
    {0, 0, 0, 0, 2, 2062, 0.2},       {0, 1, 0, 0, 0, 1426, -3.4},    {0, 0, 1, 0, 0, 712, 0.1},
    {-2, 1, 0, 2, 2, -517, 1.2},      {0, 0, 0, 2, 1, -386, -0.4},    {0, 0, 1, 2, 2, -301, 0},
    {-2, -1, 0, 2, 2, 217, -0.5},     {-2, 0, 1, 0, 0, -158, 0},      {-2, 0, 0, 2, 1, 129, 0.1},
    {0, 0, -1, 2, 2, 123, 0},         {2, 0, 0, 0, 0, 63, 0},         {0, 0, 1, 0, 1, 63, 0.1},
    {2, 0, -1, 2, 2, -59, 0},         {0, 0, -1, 0, 1, -58, -0.1},    {0, 0, 1, 2, 1, -51, 0},
};

double nutationInLongitude(double T)
{
    const double D = (297.85036 + T * (445267.111480 + T * (-0.0019142 + T / 189474))) * degree;
    const double M = (357.52772 + T * (35999.050340 + T * (-0.0001603 - T / 300000))) * degree;
    const double Mp = (134.96298 + T * (477198.867398 + T * (0.0086972 + T / 56250))) * degree;
    const double F = (93.27191 + T * (483202.017538 + T * (-0.0036825 + T / 327270))) * degree;
    const double Om = (125.04452 + T * (-1934.136261 + T * (0.0020708 + T / 450000))) * degree;
    double sum = 0;
    for (const NutationTerm& term : nutationTerms) {
        double argument = term.d * D + term.m * M + term.mPrime * Mp + term.f * F + term.omega * Om;
        sum += (term.sine + term.sinePerT * T) * std::sin(argument);
    }
    return sum * 0.0001;
}

// The Sun's apparent geocentric longitude of date, in degrees 0 to 360.
double apparentSolarLongitude(double jde)
{
    const double tau = (jde - j2000) / 365250;
    const double T = tau * 10;
    const double L = (seriesSum(earthL0, tau) +
                      tau * (seriesSum(earthL1, tau) +
                             tau * (seriesSum(earthL2, tau) +
                                    tau * (seriesSum(earthL3, tau) +
                                           tau * (seriesSum(earthL4, tau) + tau * seriesSum(earthL5, tau)))))) /
                     1e8;
    const double R = (seriesSum(earthR0, tau) + tau * seriesSum(earthR1, tau)) / 1e8;
    double longitude = L / degree + 180;         // geometric, in VSOP87's dynamical frame
    longitude += -0.09033 / 3600;                // to the FK5 frame
    longitude += nutationInLongitude(T) / 3600;  // to the true equinox of date
    longitude += -20.4898 / R / 3600;            // aberration
    return normalisedDegrees(longitude);
}

// ---------------------------------------------------------------------------
// The Moon: the moment of a new moon from the mean lunation and its periodic
// corrections (the Sun's and Moon's anomalies, the Moon's argument of latitude
// and node, and the planetary arguments).

const double lunationEpoch = 2451550.09766;  // the mean new moon of 6 January 2000
const double synodicMonth = 29.530588861;

struct LunationTerm {
    double coefficient;        // days
    signed char m, mPrime, f;  // multiples of M, M' and F in the argument
    signed char e;             // power of the eccentricity factor E
};

const LunationTerm newMoonTerms[] = {
    {-0.40720, 0, 1, 0, 0}, {0.17241, 1, 0, 0, 1},    {0.01608, 0, 2, 0, 0},  {0.01039, 0, 0, 2, 0},
    {0.00739, -1, 1, 0, 1}, {-0.00514, 1, 1, 0, 1},   {0.00208, 2, 0, 0, 2},  {-0.00111, 0, 1, -2, 0},
    {-0.00057, 0, 1, 2, 0}, {0.00056, 1, 2, 0, 1},    {-0.00042, 0, 3, 0, 0}, {0.00042, 1, 0, 2, 1},
    {0.00038, 1, 0, -2, 1}, {-0.00024, -1, 2, 0, 1},  {-0.00007, 2, 1, 0, 0}, {0.00004, 0, 2, -2, 0},
    {0.00004, 3, 0, 0, 0},  {0.00003, 1, 1, -2, 0},   {0.00003, 0, 2, 2, 0},  {-0.00003, 1, 1, 2, 0},
    {0.00003, -1, 1, 2, 0}, {-0.00002, -1, 1, -2, 0}, {-0.00002, 1, 3, 0, 0}, {0.00002, 0, 4, 0, 0},
};

struct PlanetaryTerm {
    double coefficient;  // days
    double start;        // degrees
    double perLunation;  // degrees per lunation
};

const PlanetaryTerm planetaryTerms[] = {
    {0.000325, 299.77, 0.107408},  {0.000165, 251.88, 0.016321}, {0.000164, 251.83, 26.651886},
    {0.000126, 349.42, 36.412478}, {0.000110, 84.66, 18.206239}, {0.000062, 141.74, 53.303771},
    {0.000060, 207.14, 2.453732},  {0.000056, 154.84, 7.306860}, {0.000047, 34.52, 27.261239},
    {0.000042, 207.19, 0.121824},  {0.000040, 291.34, 1.844379}, {0.000037, 161.72, 24.198154},
    {0.000035, 239.56, 25.513099}, {0.000023, 331.55, 3.592518},
};

// The new moon of lunation k (0 the one of 6 January 2000), in Terrestrial
// Time.
double newMoonEphemerisDay(double k)
{
    const double T = k / 1236.85;
    double jde = lunationEpoch + synodicMonth * k + T * T * (0.00015437 + T * (-0.000000150 + T * 0.00000000073));
    const double E = 1 - T * (0.002516 + T * 0.0000074);
    const double M = (2.5534 + 29.10535670 * k + T * T * (-0.0000014 - T * 0.00000011)) * degree;
    const double Mp = (201.5643 + 385.81693528 * k + T * T * (0.0107582 + T * (0.00001238 - T * 0.000000058))) * degree;
    const double F =
        (160.7108 + 390.67050284 * k + T * T * (-0.0016118 + T * (-0.00000227 + T * 0.000000011))) * degree;
    const double Om = (124.7746 - 1.56375588 * k + T * T * (0.0020672 + T * 0.00000215)) * degree;
    for (const LunationTerm& term : newMoonTerms) {
        double factor = term.e == 0 ? 1 : term.e == 1 ? E : E * E;
        jde += term.coefficient * factor * std::sin(term.m * M + term.mPrime * Mp + term.f * F);
    }
    jde += -0.00017 * std::sin(Om);
    for (size_t i = 0; i < std::size(planetaryTerms); ++i) {
        const PlanetaryTerm& term = planetaryTerms[i];
        double argument = term.start + term.perLunation * k;
        if (i == 0)
            argument += -0.009173 * T * T;
        jde += term.coefficient * std::sin(argument * degree);
    }
    return jde;
}

// ---------------------------------------------------------------------------
// The calendar of one Gregorian year: the lunar months that cover it, from
// the month of the previous December's solstice to the month of the next
// December's.

struct LunarMonth {
    std::int64_t start;  // days since 1970-01-01
    int number;
    bool leap;
};

struct LunarYearTable {
    int year = 0;
    std::vector<LunarMonth> months;
    std::int64_t end = 0;  // the day after the last month
};

// The calendar asks for the same year over and over while a month or a week
// is painted; two tables cover a week across New Year.
LunarYearTable yearCache[2];
int nextCacheSlot = 0;

std::int64_t dayOf(double japanDay)
{
    return static_cast<std::int64_t>(std::floor(japanDay));
}

double winterSolstice(int year)
{
    return solarTermNear(270, static_cast<double>(daysFromCivil(year, 12, 21)) + 0.5);
}

// Numbers the months [first, last) of one lunar year, the first holding the
// winter solstice. `terms` are the days of the principal solar terms.
//
// The rules "a month is numbered by the 中気 it holds" and "a month without
// one is a leap month" cannot always hold together: where the Sun moves fast
// (near perihelion, in winter) a month may hold two 中気, and another month
// of the same year then holds none without a thirteenth month to absorb it.
// The calendar settles such years as the established reckoning does (the
// year 2033 gets 閏11月, not a leap month in the autumn): the solstice month
// is always the 11th, a leap month exists only in a year of thirteen months,
// and it is that year's first month without a 中気. Every other year the
// rules agree and this reads the same as numbering by the 中気.
void numberLunarYear(std::vector<LunarMonth>& months, size_t first, size_t last, const std::vector<std::int64_t>& terms)
{
    const bool thirteen = last - first == 13;
    bool leapGiven = false;
    int number = 11;
    for (size_t i = first; i < last; ++i) {
        const std::int64_t begin = months[i].start, end = months[i + 1].start;
        bool holdsTerm = false;
        for (std::int64_t term : terms)
            holdsTerm = holdsTerm || (term >= begin && term < end);
        const bool leap = thirteen && !leapGiven && !holdsTerm && i != first;
        if (i != first && !leap)
            number = number % 12 + 1;
        leapGiven = leapGiven || leap;
        months[i].number = number;
        months[i].leap = leap;
    }
}

void buildYearTable(int year, LunarYearTable& table)
{
    const double solstices[3] = {winterSolstice(year - 1), winterSolstice(year), winterSolstice(year + 1)};
    std::int64_t solsticeDays[3];
    for (int i = 0; i < 3; ++i)
        solsticeDays[i] = dayOf(solstices[i]);

    // The new moons from the one on or before the first solstice's day up to
    // the last one on or before the third's.
    double moon = newMoonNear(solstices[0]);
    if (dayOf(moon) > solsticeDays[0])
        moon = newMoonNear(moon - synodicMonth);
    std::vector<LunarMonth> months;
    size_t solsticeMonth[3] = {0, 0, 0};
    while (dayOf(moon) <= solsticeDays[2]) {
        const std::int64_t start = dayOf(moon);
        for (int i = 0; i < 3; ++i)
            if (start <= solsticeDays[i])
                solsticeMonth[i] = months.size();
        months.push_back({start, 0, false});
        moon = newMoonNear(moon + synodicMonth);
    }
    months.push_back({dayOf(moon), 0, false});  // only its start: the end of the last month

    std::vector<std::int64_t> terms;
    for (int k = 0; k <= 24; ++k)
        terms.push_back(dayOf(solarTermNear((270 + 30 * k) % 360, solstices[0] + k * 365.2422 / 12)));

    numberLunarYear(months, solsticeMonth[0], solsticeMonth[1], terms);
    numberLunarYear(months, solsticeMonth[1], solsticeMonth[2], terms);

    table.year = year;
    table.end = months[solsticeMonth[2]].start;
    months.resize(solsticeMonth[2]);
    table.months = std::move(months);
}

const LunarYearTable& yearTable(int year)
{
    for (const LunarYearTable& table : yearCache)
        if (table.year == year)
            return table;
    LunarYearTable& table = yearCache[nextCacheSlot];
    nextCacheSlot = (nextCacheSlot + 1) % 2;
    buildYearTable(year, table);
    return table;
}

}  // namespace

double newMoonNear(double day)
{
    const double k = std::round((ephemerisDayOf(day) - lunationEpoch) / synodicMonth);
    return japanDayOf(newMoonEphemerisDay(k));
}

double solarTermNear(int degrees, double day)
{
    double jde = ephemerisDayOf(day);
    // Newton's steps with the Sun's mean motion; each gains some digits.
    for (int step = 0; step < 10; ++step) {
        double behind = normalisedDegrees(degrees - apparentSolarLongitude(jde) + 180) - 180;
        jde += behind * 365.2422 / 360;
        if (std::fabs(behind) < 1e-7)
            break;
    }
    return japanDayOf(jde);
}

std::optional<LunarDate> lunarDateOf(int year, int month, int day)
{
    if (year < firstLunisolarYear || year > lastLunisolarYear || !isValidDate(year, month, day))
        return std::nullopt;
    const LunarYearTable& table = yearTable(year);
    const std::int64_t days = daysFromCivil(year, month, day);
    for (size_t i = table.months.size(); i-- > 0;) {
        const LunarMonth& m = table.months[i];
        if (m.start <= days) {
            if (days >= table.end)
                break;
            return LunarDate{m.number, static_cast<int>(days - m.start + 1), m.leap};
        }
    }
    return std::nullopt;  // unreachable: the table covers its year
}

int rokuyoOf(const LunarDate& date)
{
    return (date.month + date.day) % rokuyoCount;
}

const wchar_t* rokuyoNameOf(int year, int month, int day)
{
    std::optional<LunarDate> date = lunarDateOf(year, month, day);
    return date ? rokuyoNames[rokuyoOf(*date)] : nullptr;
}
