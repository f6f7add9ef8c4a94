#include "render/backgrounds.h"

#include "base/handles.h"
#include "calendar/month_grid.h"
#include "render/month_layout.h"
#include "render/scaling.h"
#include "render/week_layout.h"
#include "settings/settings.h"

HBRUSH baseBrush = nullptr;
HBITMAP headerCellImage = nullptr;
HBITMAP dayCellImage = nullptr;
HBITMAP todayCellImage = nullptr;
HBITMAP monthImage = nullptr;
HBITMAP weekStripImage = nullptr;
HBITMAP wideWeekStripImage = nullptr;

namespace {

// One short vertical line of a corner wedge: column dx, rows from to to - 1,
// in pixels from the cell's top-left corner.
struct WedgeLine {
    int dx;
    int from;
    int to;
};

// The wedges round a 30 x 21 pixel cell, the default cell below 192 dpi.
// Other cell sizes keep these offsets.
const WedgeLine smallWedges[] = {
    {1, 1, 5},    {2, 1, 3},    {3, 1, 2},     // top left
    {1, 16, 20},  {2, 18, 20},  {3, 19, 20},   // bottom left
    {28, 1, 5},   {27, 1, 3},   {26, 1, 2},    // top right
    {28, 16, 20}, {27, 18, 20}, {26, 19, 20},  // bottom right
};

// The same for a 60 x 42 pixel cell from 192 dpi on. The bottom wedges are
// not mirror images of the top ones.
const WedgeLine largeWedges[] = {
    {2, 2, 16},   {3, 2, 12},   {4, 2, 10},   {5, 2, 6},    {6, 2, 4},    {7, 2, 3},     // top left
    {2, 26, 40},  {3, 28, 40},  {4, 32, 40},  {5, 34, 40},  {6, 38, 40},  {7, 39, 40},   // bottom left
    {57, 2, 16},  {56, 2, 12},  {55, 2, 10},  {54, 2, 6},   {53, 2, 4},   {52, 2, 3},    // top right
    {57, 26, 40}, {56, 28, 40}, {55, 32, 40}, {54, 34, 40}, {53, 38, 40}, {52, 39, 40},  // bottom right
};

// The frame is twice as thick, with the larger wedges, from 192 dpi on.
const int largeFrameDpi = 192;

COLOR16 channel16(BYTE value)
{
    return static_cast<COLOR16>(value * 256);
}

TRIVERTEX vertex(int x, int y, COLORREF colour)
{
    TRIVERTEX v{};
    v.x = x;
    v.y = y;
    v.Red = channel16(GetRValue(colour));
    v.Green = channel16(GetGValue(colour));
    v.Blue = channel16(GetBValue(colour));
    v.Alpha = 0;
    return v;
}

struct CellBackground {
    HBITMAP* image;
    int height;  // layout units
    COLORREF top;
    COLORREF bottom;
    bool rounded;
};

// A cell background: base colour, with a vertical gradient inside a border
// of one layout unit, and for the day cells the rounded frame in the base
// colour.
void makeCellBackground(HDC windowDC, HDC dc, const CellBackground& cell)
{
    const int width = Settings.MDayCellWidth;
    replaceObject(*cell.image, CreateCompatibleBitmap(windowDC, scaleX(width), scaleY(cell.height)));
    SelectGuard bitmap(dc, *cell.image);
    SelectGuard brush(dc, baseBrush);
    PatBlt(dc, 0, 0, scaleX(width), scaleY(cell.height), PATCOPY);
    TRIVERTEX corners[2] = {vertex(scaleX(1), scaleY(1), cell.top),
                            vertex(scaleX(width - 1), scaleY(cell.height - 1), cell.bottom)};
    GRADIENT_RECT rect = {0, 1};
    GradientFill(dc, corners, 2, &rect, 1, GRADIENT_FILL_RECT_V);
    if (cell.rounded)
        drawCellFrame(dc, 0, 0, Settings.BaseBg, false);
}

void makeBlankImage(HDC windowDC, HDC dc, HBITMAP& image, int width, int height)
{
    replaceObject(image, CreateCompatibleBitmap(windowDC, scaleX(width), scaleY(height)));
    SelectGuard bitmap(dc, image);
    SelectGuard brush(dc, baseBrush);
    PatBlt(dc, 0, 0, scaleX(width), scaleY(height), PATCOPY);
}

void drawFrameOnMonth(HDC dc, int cell, COLORREF colour)
{
    const Box box = monthLayout().dayCell(cell);
    drawCellFrame(dc, box.left, box.top, colour, false);
}

}  // namespace

bool drawCellFrame(HDC dc, int x, int y, COLORREF colour, bool belowHeader)
{
    const int top = belowHeader ? y + Settings.MHeadCellHeight : y;
    const int X = scaleX(x);
    const int Y = scaleY(top);
    const int X1 = scaleX(x + Settings.MDayCellWidth);
    const int Y1 = scaleY(top + Settings.MDayCellHeight);

    OwnedPen pen(CreatePen(PS_SOLID, 0, colour));
    SelectGuard selected(dc, pen);
    if (logPixelsX() < largeFrameDpi) {
        const POINT ring[] = {{X, Y}, {X1 - 1, Y}, {X1 - 1, Y1 - 1}, {X, Y1 - 1}, {X, Y}};
        Polyline(dc, ring, 5);
        for (const WedgeLine& line : smallWedges) {
            MoveToEx(dc, X + line.dx, Y + line.from, nullptr);
            LineTo(dc, X + line.dx, Y + line.to);
        }
    } else {
        // The outermost pixel ring and the ring inside it, in one line.
        const POINT rings[] = {{X, Y},          {X1 - 1, Y},      {X1 - 1, Y1 - 1}, {X, Y1 - 1},   {X, Y + 1},
                               {X1 - 2, Y + 1}, {X1 - 2, Y1 - 2}, {X + 1, Y1 - 2},  {X + 1, Y + 1}};
        Polyline(dc, rings, 9);
        for (const WedgeLine& line : largeWedges) {
            MoveToEx(dc, X + line.dx, Y + line.from, nullptr);
            LineTo(dc, X + line.dx, Y + line.to);
        }
    }
    return true;
}

bool buildBackgrounds(HWND window)
{
    replaceObject(baseBrush, CreateSolidBrush(Settings.BaseBg));

    WindowDC windowDC(window);
    MemoryDC dc(windowDC);
    const int W = Settings.MDayCellWidth;
    const int H = Settings.MDayCellHeight;
    const int Hd = Settings.MHeadCellHeight;
    const CellBackground cells[] = {
        {&headerCellImage, Hd, Settings.WeekBgTop, Settings.WeekBgBtm, false},
        {&dayCellImage, H, Settings.DayBgTop, Settings.DayBgBtm, true},
        {&todayCellImage, H, Settings.TodayBgTop, Settings.TodayBgBtm, true},
    };
    for (const CellBackground& cell : cells)
        makeCellBackground(windowDC, dc, cell);

    const Box picture = monthLayout().picture;
    makeBlankImage(windowDC, dc, monthImage, picture.width(), picture.height());
    const int stripHeight = weekStripLayout(W).height();
    makeBlankImage(windowDC, dc, weekStripImage, 7 * W, stripHeight);
    makeBlankImage(windowDC, dc, wideWeekStripImage, 7 * (isLongScreen() ? 50 : 40), stripHeight);
    return true;
}

void moveCursorFrame(int previous)
{
    MemoryDC dc(nullptr);
    SelectGuard image(dc, monthImage);
    if (previous != noCursor)
        drawFrameOnMonth(dc, previous, Settings.BaseBg);
    drawFrameOnMonth(dc, monthGrid.cursor, Settings.Cursor);
}

void eraseCursorFrame(int cell)
{
    MemoryDC dc(nullptr);
    SelectGuard image(dc, monthImage);
    drawFrameOnMonth(dc, cell, Settings.BaseBg);
}
