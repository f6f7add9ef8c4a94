// The colour picker driven as a person would, over a window that is the
// device screen: from inside its modal loop the test moves the sliders with
// the keys or the messages a slider sends, types into the fields and moves
// the focus on, presses the buttons, and looks at the fields, the swatch's
// pixels and the colour the caller gets back.
#include "base/utf8.h"
#include "dialogs/colour_model.h"
#include "dialogs/colour_picker.h"
#include "platform/device_screen.h"
#include "platform/shell/aygshell.h"
#include "render/scaling.h"
#include "res/resource.h"
#include "tests/support/dialog_driving.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

const wchar_t ownerClass[] = L"PickerTestOwner";

// The six numbers as the picker shows them: "R G B / H S L".
std::string fieldsOf(HWND picker)
{
    std::wstring shown;
    for (int id :
         {IDC_PICK_RED, IDC_PICK_GREEN, IDC_PICK_BLUE, 0, IDC_PICK_HUE, IDC_PICK_SATURATION, IDC_PICK_LIGHTNESS}) {
        if (!shown.empty())
            shown += L" ";
        shown += id ? NextDialog::textOf(picker, id) : L"/";
    }
    return toUtf8(shown);
}

std::string slidersOf(HWND picker)
{
    std::string positions;
    for (int id : {IDC_PICK_HUE_SLIDER, IDC_PICK_SATURATION_SLIDER, IDC_PICK_LIGHTNESS_SLIDER}) {
        if (!positions.empty())
            positions += ' ';
        positions += std::to_string(SendDlgItemMessageW(picker, id, TBM_GETPOS, 0, 0));
    }
    return positions;
}

// Types into a field without leaving it.
void typeInto(HWND picker, int id, const wchar_t* text)
{
    SetFocus(GetDlgItem(picker, id));
    SetDlgItemTextW(picker, id, text);
}

// Types into a field and moves the focus on to a slider.
void enter(HWND picker, int id, const wchar_t* text)
{
    typeInto(picker, id, text);
    SetFocus(GetDlgItem(picker, IDC_PICK_HUE_SLIDER));
}

// Brings the picker to a colour as a user would, through the three fields.
void retype(HWND picker, COLORREF colour)
{
    enter(picker, IDC_PICK_RED, std::to_wstring(GetRValue(colour)).c_str());
    enter(picker, IDC_PICK_GREEN, std::to_wstring(GetGValue(colour)).c_str());
    enter(picker, IDC_PICK_BLUE, std::to_wstring(GetBValue(colour)).c_str());
}

void pressKey(HWND control, WPARAM key)
{
    SendMessageW(control, WM_KEYDOWN, key, 1);
    SendMessageW(control, WM_KEYUP, key, 0xC0000001);
}

// A slider's notification as the slider sends it, after it has moved.
void scroll(HWND picker, int sliderId, int position, int request)
{
    HWND slider = GetDlgItem(picker, sliderId);
    SendMessageW(slider, TBM_SETPOS, TRUE, position);
    SendMessageW(picker, WM_HSCROLL, MAKEWPARAM(request, position), reinterpret_cast<LPARAM>(slider));
}

HBITMAP imageOf(HWND picker, int id)
{
    return reinterpret_cast<HBITMAP>(SendDlgItemMessageW(picker, id, STM_GETIMAGE, IMAGE_BITMAP, 0));
}

// Each pixel of the image a bitmap static shows, as COLORREFs; the size
// comes back in `size`.
std::vector<COLORREF> pixelsOf(HBITMAP image, SIZE& size)
{
    BITMAP described = {};
    if (!image || !GetObjectW(image, sizeof described, &described))
        return {};
    size = {described.bmWidth, described.bmHeight};
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> bgr(static_cast<size_t>(size.cx) * size.cy);
    HDC screen = GetDC(nullptr);
    const int lines = GetDIBits(screen, image, 0, size.cy, bgr.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (lines != size.cy)
        return {};
    std::vector<COLORREF> pixels;
    for (DWORD p : bgr)
        pixels.push_back(RGB(GetBValue(p), GetGValue(p), GetRValue(p)));
    return pixels;
}

// How many of the swatch's pixels are not `colour` (all of them when it
// shows no image); the swatch must also have its laid-out size.
int swatchPixelsOtherThan(HWND picker, COLORREF colour)
{
    SIZE size = {};
    std::vector<COLORREF> pixels = pixelsOf(imageOf(picker, IDC_PICK_SWATCH), size);
    if (pixels.empty() || size.cx != scaleX(120) || size.cy != scaleY(50))
        return -1;
    int others = 0;
    for (COLORREF p : pixels)
        others += p != colour;
    return others;
}

// How many pixels of the hue bar's middle row differ from the hue of their
// layout unit (two degrees a unit) at the picked saturation and lightness.
int hueBarPixelsOffTheirHue(HWND picker, Hsl picked)
{
    SIZE size = {};
    std::vector<COLORREF> pixels = pixelsOf(imageOf(picker, IDC_PICK_HUE_BAR), size);
    if (pixels.empty() || size.cx != scaleX(180) || size.cy != scaleY(15))
        return -1;
    int off = 0;
    for (int x = 0; x < size.cx; ++x) {
        const Rgb hue = hslToRgb(2 * (x / scaleX(1)), picked.saturation, picked.lightness);
        off += pixels[static_cast<size_t>(size.cy / 2) * size.cx + x] != RGB(hue.red, hue.green, hue.blue);
    }
    return off;
}

RECT placeInClient(HWND picker, HWND control)
{
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, picker, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

RECT placeInClient(HWND picker, int id)
{
    return placeInClient(picker, GetDlgItem(picker, id));
}

RECT scaledBox(int left, int top, int width, int height)
{
    return {scaleX(left), scaleY(top), scaleX(left + width), scaleY(top + height)};
}

std::string describe(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The fields as fieldsOf gives them for a state of the picker.
std::string fieldsFor(Rgb rgb, Hsl hsl)
{
    return std::to_string(rgb.red) + " " + std::to_string(rgb.green) + " " + std::to_string(rgb.blue) + " / " +
           std::to_string(hsl.hue) + " " + std::to_string(hsl.saturation) + " " + std::to_string(hsl.lightness);
}

struct Picked {
    INT_PTR ended;
    COLORREF colour;
};

class ColourPicker : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(SHInitExtraControls());
        ASSERT_TRUE(registerOwnerClass(ownerClass));
    }

    // One owner for the suite: destroying a window costs as much as
    // closing the picker (see pick).
    static void TearDownTestSuite()
    {
        DestroyWindow(owner);
        owner = nullptr;
        pump();
    }

    void SetUp() override
    {
        if (!owner)
            owner = CreateWindowExW(0, ownerClass, L"Mirovele", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                    CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(owner, nullptr);
        pump();
    }

    // Wider than high and back: the device turned.
    static void turnTheDevice()
    {
        RECT frame, client;
        GetWindowRect(owner, &frame);
        GetClientRect(owner, &client);
        const int extraX = (frame.right - frame.left) - client.right,
                  extraY = (frame.bottom - frame.top) - client.bottom;
        SetWindowPos(owner, nullptr, 0, 0, client.bottom + extraX, client.right + extraY, SWP_NOMOVE | SWP_NOZORDER);
        pump();
    }

    // Opens the picker on `colour`; `answer` plays the user from inside its
    // loop and ends it. The tables below share one opening where their cases
    // allow.
    Picked pick(COLORREF colour, std::function<void(HWND)> answer)
    {
        NextDialog next(std::move(answer));
        Picked picked = {0, colour};
        picked.ended = pickColour(owner, &picked.colour);
        EXPECT_TRUE(next.seen()) << "the picker did not open";
        return picked;
    }

    static inline HWND owner = nullptr;
};

const COLORREF red = RGB(255, 0, 0);

}  // namespace

TEST_F(ColourPicker, OpensOnTheColourItIsGiven)
{
    struct {
        COLORREF colour;
        const char* fields;
        const char* sliders;
        Hsl hsl;
    } const cases[] = {
        {red, "255 0 0 / 0 100 50", "0 100 50", {0, 100, 50}},
        {RGB(0, 128, 255), "0 128 255 / 209 100 50", "209 100 50", {209, 100, 50}},
        {RGB(40, 60, 20), "40 60 20 / 89 50 15", "89 50 15", {89, 50, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        Picked picked = pick(c.colour, [&](HWND picker) {
            EXPECT_EQ(fieldsOf(picker), c.fields);
            EXPECT_EQ(slidersOf(picker), c.sliders);
            EXPECT_EQ(swatchPixelsOtherThan(picker, c.colour), 0);
            EXPECT_EQ(hueBarPixelsOffTheirHue(picker, c.hsl), 0);
            pressButton(picker, IDC_PICK_CANCEL);
        });
        EXPECT_EQ(picked.ended, pickerCancelled);
    }
}

TEST_F(ColourPicker, CoversTheDeviceScreenWithTheButtonsPlacedForItsShape)
{
    const int previews[] = {IDC_PICK_SWATCH, IDC_PICK_HUE_BAR, IDC_PICK_SATURATION_BAR, IDC_PICK_LIGHTNESS_BAR};
    std::vector<std::string> portraitPreviews;
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        if (landscape)
            turnTheDevice();
        const RECT confirm = landscape ? scaledBox(250, 120, 60, 20) : scaledBox(40, 220, 60, 20);
        const RECT cancel = landscape ? scaledBox(250, 160, 60, 20) : scaledBox(140, 220, 60, 20);
        pick(red, [&](HWND picker) {
            RECT frame;
            GetWindowRect(picker, &frame);
            EXPECT_EQ(describe(frame), describe(deviceScreenRect()));
            EXPECT_EQ(describe(placeInClient(picker, IDC_PICK_CONFIRM)), describe(confirm));
            EXPECT_EQ(describe(placeInClient(picker, IDC_PICK_CANCEL)), describe(cancel));
            // The previews keep their places whatever the shape, and cover
            // no other control.
            for (size_t i = 0; i < std::size(previews); ++i) {
                const RECT place = placeInClient(picker, previews[i]);
                const std::string placed = describe(place);
                if (landscape)
                    EXPECT_EQ(placed, portraitPreviews[i]);
                else
                    portraitPreviews.push_back(placed);
                HWND preview = GetDlgItem(picker, previews[i]);
                for (HWND other = GetWindow(picker, GW_CHILD); other; other = GetWindow(other, GW_HWNDNEXT)) {
                    RECT common, otherPlace = placeInClient(picker, other);
                    EXPECT_TRUE(other == preview || !IntersectRect(&common, &place, &otherPlace))
                        << previews[i] << " at " << placed << " covers " << GetDlgCtrlID(other) << " at "
                        << describe(otherPlace);
                }
            }
            pressButton(picker, IDC_PICK_CANCEL);
        });
    }
    turnTheDevice();
}

// Every way out: only confirming hands the colour back, and the previews'
// images go with the picker whichever way it ends.
TEST_F(ColourPicker, EndsHandingBackTheColourOnlyWhenConfirmed)
{
    const COLORREF grey = RGB(128, 128, 128);
    const COLORREF changed = RGB(128, 200, 128);
    using Action = std::function<void(HWND)>;
    const Action noChange = [](HWND) {};
    const Action changeGreen = [](HWND p) { enter(p, IDC_PICK_GREEN, L"200"); };
    struct {
        const char* how;
        Action change;
        Action end;
        INT_PTR ended;
        COLORREF colour;
    } const cases[] = {
        // Grey read as lightness 50 would give 127: confirming at once
        // keeps the very colour it opened on.
        {"決定 at once", noChange, [](HWND p) { pressButton(p, IDC_PICK_CONFIRM); }, pickerConfirmed, grey},
        {"決定", changeGreen, [](HWND p) { pressButton(p, IDC_PICK_CONFIRM); }, pickerConfirmed, changed},
        // Done (or Enter) with the focus still in a field takes what was typed there.
        {"Done while typing", [](HWND p) { typeInto(p, IDC_PICK_GREEN, L"200"); },
         [](HWND p) { SendMessageW(p, WM_COMMAND, IDOK, 0); }, pickerConfirmed, changed},
        {"キャンセル", changeGreen, [](HWND p) { pressButton(p, IDC_PICK_CANCEL); }, pickerCancelled, grey},
        {"Escape", changeGreen, [](HWND p) { SendMessageW(p, WM_COMMAND, IDCANCEL, 0); }, pickerCancelled, grey},
        {"closed", changeGreen, [](HWND p) { SendMessageW(p, WM_CLOSE, 0, 0); }, pickerClosed, grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        std::vector<HBITMAP> images;
        Picked picked = pick(grey, [&](HWND picker) {
            c.change(picker);
            for (int id : {IDC_PICK_SWATCH, IDC_PICK_HUE_BAR, IDC_PICK_SATURATION_BAR, IDC_PICK_LIGHTNESS_BAR})
                images.push_back(imageOf(picker, id));
            c.end(picker);
        });
        EXPECT_EQ(picked.ended, c.ended);
        EXPECT_EQ(picked.colour, c.colour);
        for (HBITMAP image : images) {
            EXPECT_NE(image, nullptr) << "a preview showed no image";
            EXPECT_EQ(GetObjectType(image), 0u) << "a preview's image outlived the picker";
        }
    }
}

// The keys move a slider as its own notifications say; a thumb being
// dragged, and the end of a move, change nothing until the thumb is let go.
// Each case starts from red, typed back into the fields.
TEST_F(ColourPicker, SlidersCountWhenLetGo)
{
    using Move = std::function<void(HWND)>;
    auto key = [](int slider, WPARAM vk) -> Move {
        return [slider, vk](HWND p) { pressKey(GetDlgItem(p, slider), vk); };
    };
    auto notify = [](int slider, int position, int request) -> Move {
        return [=](HWND p) { scroll(p, slider, position, request); };
    };
    const Hsl opened = {0, 100, 50};
    struct {
        const char* what;
        Move move;
        Hsl hsl;
    } const cases[] = {
        {"right on hue", key(IDC_PICK_HUE_SLIDER, VK_RIGHT), {1, 100, 50}},
        // A page is one step.
        {"page down on hue", key(IDC_PICK_HUE_SLIDER, VK_NEXT), {1, 100, 50}},
        {"home on saturation", key(IDC_PICK_SATURATION_SLIDER, VK_HOME), {0, 0, 50}},
        {"end on lightness", key(IDC_PICK_LIGHTNESS_SLIDER, VK_END), {0, 100, 100}},
        {"left on lightness", key(IDC_PICK_LIGHTNESS_SLIDER, VK_LEFT), {0, 100, 49}},
        {"line up", notify(IDC_PICK_HUE_SLIDER, 10, TB_LINEUP), {10, 100, 50}},
        {"line down", notify(IDC_PICK_HUE_SLIDER, 120, TB_LINEDOWN), {120, 100, 50}},
        {"page up", notify(IDC_PICK_SATURATION_SLIDER, 20, TB_PAGEUP), {0, 20, 50}},
        {"page down", notify(IDC_PICK_SATURATION_SLIDER, 30, TB_PAGEDOWN), {0, 30, 50}},
        {"thumb let go", notify(IDC_PICK_HUE_SLIDER, 240, TB_THUMBPOSITION), {240, 100, 50}},
        {"top", notify(IDC_PICK_LIGHTNESS_SLIDER, 0, TB_TOP), {0, 100, 0}},
        {"bottom", notify(IDC_PICK_LIGHTNESS_SLIDER, 100, TB_BOTTOM), {0, 100, 100}},
        {"thumb dragged", notify(IDC_PICK_HUE_SLIDER, 180, TB_THUMBTRACK), opened},
        {"end of a move", notify(IDC_PICK_HUE_SLIDER, 180, TB_ENDTRACK), opened},
        {"unknown request", notify(IDC_PICK_HUE_SLIDER, 180, 42), opened},
    };
    COLORREF last = red;
    Picked picked = pick(red, [&](HWND picker) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            retype(picker, red);
            c.move(picker);
            const Rgb rgb = c.hsl == opened ? Rgb{255, 0, 0} : hslToRgb(c.hsl.hue, c.hsl.saturation, c.hsl.lightness);
            last = RGB(rgb.red, rgb.green, rgb.blue);
            EXPECT_EQ(fieldsOf(picker), fieldsFor(rgb, c.hsl));
            EXPECT_EQ(swatchPixelsOtherThan(picker, last), 0);
        }
        // The hue slider moved by a key, then confirmed.
        retype(picker, red);
        pressKey(GetDlgItem(picker, IDC_PICK_HUE_SLIDER), VK_END);
        pressButton(picker, IDC_PICK_CONFIRM);
    });
    const Rgb end = hslToRgb(360, 100, 50);
    EXPECT_EQ(picked.colour, RGB(end.red, end.green, end.blue));
}

TEST_F(ColourPicker, FieldsCountWhenLeft)
{
    struct {
        COLORREF from;
        int field;
        const wchar_t* typed;
        const char* fields;
        const char* sliders;
    } const cases[] = {
        // Red, green and blue keep the low eight bits of what was typed.
        {red, IDC_PICK_RED, L"300", "44 0 0 / 0 100 8", "0 100 8"},
        {red, IDC_PICK_GREEN, L"256", "255 0 0 / 0 100 50", "0 100 50"},
        // Seven characters are read: 1234567 is 135 in eight bits.
        {red, IDC_PICK_BLUE, L"1234567890", "255 0 135 / 328 100 50", "328 100 50"},
        {red, IDC_PICK_RED, L"", "0 0 0 / 0 0 0", "0 0 0"},
        // Leading digits only (a pasted text is not held back as keys are).
        {red, IDC_PICK_HUE, L"120度", "0 255 0 / 120 100 50", "120 100 50"},
        {RGB(128, 128, 128), IDC_PICK_SATURATION, L"50", "191 63 63 / 0 50 50", "0 50 50"},
        {red, IDC_PICK_LIGHTNESS, L"", "0 0 0 / 0 100 0", "0 100 0"},
        // Above its slider's range a number stands for the slider's end:
        // hue 400 would be (255, 170, 0), lightness 150 (255, 254, 254).
        {red, IDC_PICK_HUE, L"400", "255 0 0 / 360 100 50", "360 100 50"},
        {red, IDC_PICK_LIGHTNESS, L"150", "255 255 255 / 0 100 100", "0 100 100"},
        {RGB(128, 128, 128), IDC_PICK_SATURATION, L"9999999", "255 0 0 / 0 100 50", "0 100 50"},
    };
    pick(red, [&](HWND picker) {
        for (const auto& c : cases) {
            SCOPED_TRACE(toUtf8(c.typed) + " into " + std::to_string(c.field));
            retype(picker, c.from);
            enter(picker, c.field, c.typed);
            EXPECT_EQ(fieldsOf(picker), c.fields);
            EXPECT_EQ(slidersOf(picker), c.sliders);
        }
        pressButton(picker, IDC_PICK_CANCEL);
    });
}

TEST_F(ColourPicker, TypedNumberWaitsForTheFieldToLoseTheFocus)
{
    Picked picked = pick(red, [](HWND picker) {
        typeInto(picker, IDC_PICK_RED, L"300");
        EXPECT_EQ(fieldsOf(picker), "300 0 0 / 0 100 50");
        EXPECT_EQ(swatchPixelsOtherThan(picker, red), 0);
        SetFocus(GetDlgItem(picker, IDC_PICK_GREEN));
        EXPECT_EQ(fieldsOf(picker), "44 0 0 / 0 100 8");
        EXPECT_EQ(swatchPixelsOtherThan(picker, RGB(44, 0, 0)), 0);
        pressButton(picker, IDC_PICK_CONFIRM);
    });
    EXPECT_EQ(picked.colour, RGB(44, 0, 0));
}
