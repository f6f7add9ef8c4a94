#include "dialogs/colour_picker.h"

#include "base/handles.h"
#include "dialogs/colour_model.h"
#include "dialogs/colour_swatch.h"
#include "platform/shell/aygshell.h"
#include "render/scaling.h"
#include "res/resource.h"

#include <windows.h>

#include <commctrl.h>

#include <optional>

namespace {

// ---- The picker's state: one picker at a time, as it is modal ----

// The colour being chosen, held both ways at once: each change of one side
// recomputes the other, and the fields and previews always show both.
Rgb pickedRgb = {0, 0, 0};
Hsl pickedHsl = {0, 0, 0};
// The caller's colour, overwritten when the user confirms.
COLORREF* pickerTarget = nullptr;

// The swatch and the three bars, drawn off screen after every change and
// handed to their bitmap statics when the picker paints.
enum Preview { swatchPreview, hueBarPreview, saturationBarPreview, lightnessBarPreview, previewCount };
std::optional<OwnedBitmap> previewImages[previewCount];

// ---- Layout, in layout units ----

// The previews fill the gaps the template leaves above its sliders. Their
// places are those of the device, whose dialog font (9-point MS UI Gothic)
// makes an average character, 4 x 8 dialog units, 6 x 12 layout units; a
// font that comes out at another size moves the template's controls, and
// the previews' places move in the same proportion so that no bar covers a
// slider. Their sizes stay, as the images are made at them.
const int deviceCellWidth = 6;
const int deviceCellHeight = 12;

struct PreviewPlace {
    int id;
    int left, top, width, height;
};

const PreviewPlace previewPlaces[previewCount] = {
    {IDC_PICK_SWATCH, 20, 10, 120, 50},
    {IDC_PICK_HUE_BAR, 50, 68, 180, 15},
    {IDC_PICK_SATURATION_BAR, 50, 110, 180, 15},
    {IDC_PICK_LIGHTNESS_BAR, 50, 150, 180, 15},
};

// The bars' length and height; the lightness bar turns at its middle.
const int barLength = 180;
const int barHeight = 15;

const int buttonWidth = 60;
const int buttonHeight = 20;

struct ButtonPlaces {
    POINT confirm;
    POINT cancel;
};
const ButtonPlaces portraitButtons = {{40, 220}, {140, 220}};
const ButtonPlaces landscapeButtons = {{250, 120}, {250, 160}};

// ---- The fields and sliders ----

// Hue, saturation and lightness each have a slider and a field; a typed
// number above the slider's range is taken as the slider's end, so the
// colour never comes from a value the slider cannot show.
struct HslControl {
    int sliderId;
    int fieldId;
    int maximum;
    int Hsl::*value;
};

const HslControl hslControls[] = {
    {IDC_PICK_HUE_SLIDER, IDC_PICK_HUE, 360, &Hsl::hue},
    {IDC_PICK_SATURATION_SLIDER, IDC_PICK_SATURATION, 100, &Hsl::saturation},
    {IDC_PICK_LIGHTNESS_SLIDER, IDC_PICK_LIGHTNESS, 100, &Hsl::lightness},
};

struct RgbControl {
    int fieldId;
    std::uint8_t Rgb::*value;
};

const RgbControl rgbControls[] = {
    {IDC_PICK_RED, &Rgb::red},
    {IDC_PICK_GREEN, &Rgb::green},
    {IDC_PICK_BLUE, &Rgb::blue},
};

// The longest text of a field that is read; what follows is ignored.
const int fieldReadLength = 7;

// A field's number: its leading digits (none is 0).
int fieldNumber(HWND dialog, int id)
{
    wchar_t text[fieldReadLength + 1] = {};
    GetDlgItemTextW(dialog, id, text, fieldReadLength + 1);
    int number = 0;
    for (const wchar_t* digit = text; *digit >= L'0' && *digit <= L'9'; ++digit)
        number = number * 10 + (*digit - L'0');
    return number;
}

void showFields(HWND dialog)
{
    for (const RgbControl& control : rgbControls)
        SetDlgItemInt(dialog, control.fieldId, pickedRgb.*control.value, TRUE);
    for (const HslControl& control : hslControls)
        SetDlgItemInt(dialog, control.fieldId, pickedHsl.*control.value, TRUE);
}

void setSliders(HWND dialog)
{
    for (const HslControl& control : hslControls)
        SendDlgItemMessageW(dialog, control.sliderId, TBM_SETPOS, TRUE, pickedHsl.*control.value);
}

// ---- The previews ----

TRIVERTEX vertexAt(int x, int y, Rgb colour)
{
    return {x,
            y,
            static_cast<COLOR16>(colour.red * 256),
            static_cast<COLOR16>(colour.green * 256),
            static_cast<COLOR16>(colour.blue * 256),
            0};
}

COLORREF colourRefOf(Rgb colour)
{
    return RGB(colour.red, colour.green, colour.blue);
}

void drawSwatch(HDC dc, Rgb colour)
{
    OwnedBrush brush(CreateSolidBrush(colourRefOf(colour)));
    SelectGuard selected(dc, brush);
    PatBlt(dc, 0, 0, scaleX(previewPlaces[swatchPreview].width), scaleY(previewPlaces[swatchPreview].height), PATCOPY);
}

// Every second degree of hue at the picked saturation and lightness, one
// layout unit each. A pen wider than a pixel is centred on its line, so the
// line goes half a pen to the right: each unit's pixels start at the unit,
// and the bar's last column is drawn too.
void drawHueBar(HDC dc, Hsl picked)
{
    const int penWidth = scaleX(1);
    for (int i = 0; i < barLength; ++i) {
        OwnedPen pen(CreatePen(PS_SOLID, penWidth, colourRefOf(hslToRgb(2 * i, picked.saturation, picked.lightness))));
        SelectGuard selected(dc, pen);
        const int x = scaleX(i) + penWidth / 2;
        MoveToEx(dc, x, 0, nullptr);
        LineTo(dc, x, scaleY(barHeight));
    }
}

void drawSaturationBar(HDC dc, Hsl picked)
{
    TRIVERTEX ends[] = {
        vertexAt(0, 0, hslToRgb(picked.hue, 0, picked.lightness)),
        vertexAt(scaleX(barLength), scaleY(barHeight), hslToRgb(picked.hue, 100, picked.lightness)),
    };
    GRADIENT_RECT bar = {0, 1};
    GradientFill(dc, ends, 2, &bar, 1, GRADIENT_FILL_RECT_H);
}

// Black to the pure colour on the left half, the pure colour to white on
// the right.
void drawLightnessBar(HDC dc, Hsl picked)
{
    const Rgb middle = hslToRgb(picked.hue, picked.saturation, 50);
    TRIVERTEX ends[] = {
        vertexAt(0, 0, hslToRgb(picked.hue, picked.saturation, 0)),
        vertexAt(scaleX(barLength / 2), scaleY(barHeight), middle),
        vertexAt(scaleX(barLength / 2), 0, middle),
        vertexAt(scaleX(barLength), scaleY(barHeight), hslToRgb(picked.hue, picked.saturation, 100)),
    };
    GRADIENT_RECT halves[] = {{0, 1}, {2, 3}};
    GradientFill(dc, ends, 4, halves, 2, GRADIENT_FILL_RECT_H);
}

// Draws the four previews of the picked colour into their images; an image
// that could not be made is left out, and the picker works on without it.
void drawPickerPreviews(Rgb rgb, Hsl hsl)
{
    for (int preview = 0; preview < previewCount; ++preview) {
        if (!previewImages[preview] || !previewImages[preview]->get())
            continue;
        MemoryDC memory(nullptr);
        if (!memory)
            continue;
        SelectGuard selected(memory, previewImages[preview]->get());
        switch (preview) {
        case swatchPreview: drawSwatch(memory, rgb); break;
        case hueBarPreview: drawHueBar(memory, hsl); break;
        case saturationBarPreview: drawSaturationBar(memory, hsl); break;
        case lightnessBarPreview: drawLightnessBar(memory, hsl); break;
        }
    }
}

HBITMAP imageOf(int preview)
{
    return previewImages[preview] ? previewImages[preview]->get() : nullptr;
}

// The statics let go of the images first, so that none shows a deleted one.
void releaseImages(HWND dialog)
{
    for (int preview = 0; preview < previewCount; ++preview)
        handImage(GetDlgItem(dialog, previewPlaces[preview].id), nullptr, imageOf(preview));
    for (auto& image : previewImages)
        image.reset();
}

// After every change: the numbers, the previews, and the whole picker drawn
// again at once.
void showPickedColour(HWND dialog)
{
    showFields(dialog);
    drawPickerPreviews(pickedRgb, pickedHsl);
    InvalidateRect(dialog, nullptr, TRUE);
    UpdateWindow(dialog);
}

// ---- Messages ----

void onSize(HWND dialog, int width, int height)
{
    const ButtonPlaces& places = width <= height ? portraitButtons : landscapeButtons;
    MoveWindow(GetDlgItem(dialog, IDC_PICK_CONFIRM), scaleX(places.confirm.x), scaleY(places.confirm.y),
               scaleX(buttonWidth), scaleY(buttonHeight), TRUE);
    MoveWindow(GetDlgItem(dialog, IDC_PICK_CANCEL), scaleX(places.cancel.x), scaleY(places.cancel.y),
               scaleX(buttonWidth), scaleY(buttonHeight), TRUE);
}

void onInitDialog(HWND dialog, COLORREF* target)
{
    SHINITDLGINFO fullScreen = {SHIDIM_FLAGS, dialog,
                                SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_EMPTYMENU};
    SHInitDialog(&fullScreen);
    // The buttons go where the screen's shape puts them even when the frame
    // already had the screen's size and no WM_SIZE came.
    RECT client;
    GetClientRect(dialog, &client);
    onSize(dialog, client.right, client.bottom);

    pickerTarget = target;
    pickedRgb = {GetRValue(*target), GetGValue(*target), GetBValue(*target)};
    pickedHsl = rgbToHsl(pickedRgb.red, pickedRgb.green, pickedRgb.blue);

    RECT cell = {0, 0, 4, 8};
    MapDialogRect(dialog, &cell);
    WindowDC screen(nullptr);
    for (int preview = 0; preview < previewCount; ++preview) {
        const PreviewPlace& place = previewPlaces[preview];
        const int left = MulDiv(scaleX(place.left), cell.right, scaleX(deviceCellWidth));
        const int top = MulDiv(scaleY(place.top), cell.bottom, scaleY(deviceCellHeight));
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, left, top, scaleX(place.width),
                        scaleY(place.height), dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(place.id)),
                        GetModuleHandleW(nullptr), nullptr);
        previewImages[preview].emplace(CreateCompatibleBitmap(screen, scaleX(place.width), scaleY(place.height)));
    }
    for (const HslControl& control : hslControls) {
        SendDlgItemMessageW(dialog, control.sliderId, TBM_SETRANGE, TRUE, MAKELPARAM(0, control.maximum));
        SendDlgItemMessageW(dialog, control.sliderId, TBM_SETPAGESIZE, 0, 1);
    }
    setSliders(dialog);
    showFields(dialog);
    drawPickerPreviews(pickedRgb, pickedHsl);
}

// A slider's position counts once it is let go: the thumb being dragged
// (TB_THUMBTRACK) and the end of a move (TB_ENDTRACK) change nothing.
bool isSettledMove(int request)
{
    switch (request) {
    case TB_LINEUP:
    case TB_LINEDOWN:
    case TB_PAGEUP:
    case TB_PAGEDOWN:
    case TB_THUMBPOSITION:
    case TB_TOP:
    case TB_BOTTOM: return true;
    }
    return false;
}

void onHScroll(HWND dialog, HWND slider, int request)
{
    if (!slider || !isSettledMove(request))
        return;
    for (const HslControl& control : hslControls) {
        if (GetDlgItem(dialog, control.sliderId) != slider)
            continue;
        pickedHsl.*control.value = static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0));
        pickedRgb = hslToRgb(pickedHsl.hue, pickedHsl.saturation, pickedHsl.lightness);
        showPickedColour(dialog);
        return;
    }
}

// A typed number counts when its field loses the focus.
void onFieldLeft(HWND dialog, int id)
{
    for (const HslControl& control : hslControls) {
        if (control.fieldId != id)
            continue;
        const int typed = fieldNumber(dialog, id);
        pickedHsl.*control.value = typed > control.maximum ? control.maximum : typed;
        pickedRgb = hslToRgb(pickedHsl.hue, pickedHsl.saturation, pickedHsl.lightness);
        setSliders(dialog);
        showPickedColour(dialog);
        return;
    }
    for (const RgbControl& control : rgbControls) {
        if (control.fieldId != id)
            continue;
        pickedRgb.*control.value = static_cast<std::uint8_t>(fieldNumber(dialog, id) & 0xFF);
        pickedHsl = rgbToHsl(pickedRgb.red, pickedRgb.green, pickedRgb.blue);
        setSliders(dialog);
        showPickedColour(dialog);
        return;
    }
}

// The images stay until the picker is destroyed (WM_DESTROY): taken from the
// statics while it is still on the screen, they would leave it blank for the
// moment it takes to disappear.
void endPicker(HWND dialog, INT_PTR how)
{
    EndDialog(dialog, how);
}

void onConfirm(HWND dialog)
{
    // Enter and Done leave the focus where it is; taking it to 決定 first
    // makes a number still being typed count, as pressing 決定 does.
    SetFocus(GetDlgItem(dialog, IDC_PICK_CONFIRM));
    *pickerTarget = pickedRgb.red + pickedRgb.green * 256 + pickedRgb.blue * 65536;
    endPicker(dialog, pickerConfirmed);
}

void onCommand(HWND dialog, int id, int code)
{
    if (code == EN_KILLFOCUS) {
        onFieldLeft(dialog, id);
        return;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_PICK_CONFIRM:
    case IDOK: onConfirm(dialog); break;
    case IDC_PICK_CANCEL:
    case IDCANCEL: endPicker(dialog, pickerCancelled); break;
    }
}

void onPaint(HWND dialog)
{
    PAINTSTRUCT paint;
    BeginPaint(dialog, &paint);
    for (int preview = 0; preview < previewCount; ++preview)
        handImage(GetDlgItem(dialog, previewPlaces[preview].id), imageOf(preview), imageOf(preview));
    EndPaint(dialog, &paint);
}

INT_PTR CALLBACK pickerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        switch (message) {
        case WM_INITDIALOG: onInitDialog(dialog, reinterpret_cast<COLORREF*>(lParam)); return TRUE;
        case WM_SIZE: onSize(dialog, LOWORD(lParam), HIWORD(lParam)); return TRUE;
        case WM_HSCROLL: onHScroll(dialog, reinterpret_cast<HWND>(lParam), LOWORD(wParam)); return TRUE;
        case WM_COMMAND: onCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_PAINT: onPaint(dialog); return TRUE;
        case WM_CLOSE: endPicker(dialog, pickerClosed); return TRUE;
        // However it ended, the images go with it.
        case WM_DESTROY: releaseImages(dialog); return TRUE;
        }
    } catch (...) {
        // Nothing may unwind through the dialog manager; what the message
        // could not finish is left undone.
    }
    return FALSE;
}

}  // namespace

INT_PTR pickColour(HWND parent, COLORREF* colour)
{
    if (!colour)
        return pickerCancelled;
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_COLOUR_PICKER), parent,
                                           pickerDialogProc, reinterpret_cast<LPARAM>(colour));
    pickerTarget = nullptr;
    return result;
}
