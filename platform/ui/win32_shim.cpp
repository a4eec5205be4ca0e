// The only file of platform/ui that sees <windows.h>.
#include "platform/ui/win32_shim.h"

#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/kernel/copied_value.h"

// The values the framework's headers copy from the system, kept under names
// of their own before <windows.h> turns theirs into macros, and checked
// against it below.
namespace copied {
#include "platform/ui/dialog_template_bytes.h"
#include "platform/ui/resource_types.h"
#include "platform/ui/ui_types.h"
}  // namespace copied
// The list is expanded twice: before <windows.h> to save the framework's values, and after it to
// compare them with the system's. A name fits here only if both sides define it. DS_CENTER is
// handled apart because it sits in the nested namespace copied::kestrum_ui.
#define KESTRUM_UI_COPIED(X)                                                                                       \
    X(TRUE) X(FALSE) X(IDOK) X(IDCANCEL) X(IDYES) X(IDNO) X(MB_OK) X(MB_OKCANCEL) X(MB_YESNO) X(MB_ICONERROR)     \
    X(MB_ICONWARNING) X(MB_ICONINFORMATION) X(BST_UNCHECKED) X(BST_CHECKED) X(CB_ERR) X(SW_HIDE) X(SW_SHOW)      \
    X(SW_MINIMIZE) X(SW_RESTORE) X(MF_STRING) X(MF_SEPARATOR) X(WM_PAINT) X(WM_CLOSE) X(WM_ICONERASEBKGND)        \
    X(WM_QUERYDRAGICON) X(WM_COMMAND) X(WM_SYSCOMMAND) X(BM_CLICK) X(BN_CLICKED) X(SC_SIZE) X(SC_MOVE)           \
    X(SC_MINIMIZE) X(SC_MAXIMIZE) X(SC_CLOSE) X(SC_RESTORE) X(SM_CXICON) X(SM_CYICON) X(SM_CXSMICON)              \
    X(SM_CYSMICON) X(ICC_WIN95_CLASSES) X(WS_POPUP) X(WS_CHILD) X(WS_VISIBLE) X(WS_CAPTION) X(WS_VSCROLL)         \
    X(WS_SYSMENU) X(WS_GROUP) X(WS_TABSTOP) X(WS_MINIMIZEBOX) X(WS_MAXIMIZEBOX) X(WS_EX_APPWINDOW)                \
    X(DS_MODALFRAME) X(DS_SETFONT) X(DS_SHELLFONT) X(BS_PUSHBUTTON) X(BS_DEFPUSHBUTTON) X(BS_CHECKBOX)            \
    X(BS_AUTOCHECKBOX) X(BS_TYPEMASK) X(SS_LEFT) X(SS_CENTER) X(SS_RIGHT) X(SS_ICON) X(SS_TYPEMASK)              \
    X(SS_NOPREFIX) X(CBS_DROPDOWNLIST) X(CBS_SORT)
// Pasting gives names such as kCopied_IDOK, which no system macro replaces. The plain name could
// not be used for the saved value once <windows.h> is in.
#define KESTRUM_KEEP(name) inline constexpr auto kCopied_##name = copied::name;
KESTRUM_UI_COPIED(KESTRUM_KEEP)
#undef KESTRUM_KEEP
inline constexpr auto kCopied_DS_CENTER = copied::kestrum_ui::DS_CENTER;

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

using kestrum::kernel::SameValue;

// Pasted or turned into a string, the name stays as written; used plainly, it becomes the system's
// own value. For IDOK this compares kCopied_IDOK with the system's 1, and a mismatch stops the
// build with a message naming IDOK.
#define KESTRUM_CHECK(name) static_assert(SameValue(kCopied_##name, name), #name " differs from <windows.h>");
KESTRUM_UI_COPIED(KESTRUM_CHECK)
#undef KESTRUM_CHECK
static_assert(SameValue(kCopied_DS_CENTER, DS_CENTER));
// The shim's header gives these numbers names of its own, which don't clash with the system's
// macros, so they are compared directly without a saved copy.
static_assert(SameValue(kestrum_ui::win32::kWmNcDestroy, WM_NCDESTROY));
static_assert(SameValue(kestrum_ui::win32::kWmHelp, WM_HELP));
static_assert(SameValue(kestrum_ui::win32::kWmNextDlgCtl, WM_NEXTDLGCTL));
static_assert(SameValue(kestrum_ui::win32::kWmInitDialog, WM_INITDIALOG));
static_assert(SameValue(kestrum_ui::win32::kWmInitMenu, WM_INITMENU));
static_assert(SameValue(kestrum_ui::win32::kWmPrintClient, WM_PRINTCLIENT));
static_assert(SameValue(kestrum_ui::win32::kVkTab, VK_TAB));
static_assert(SameValue(kestrum_ui::win32::kVkReturn, VK_RETURN));
static_assert(SameValue(kestrum_ui::win32::kVkEscape, VK_ESCAPE));
static_assert(SameValue(kestrum_ui::win32::kVkSpace, VK_SPACE));

#include <cstring>
#include <cwchar>

namespace kestrum_ui::win32 {

namespace {

// A Window is the system's handle under a type that needs no <windows.h>. The cast changes nothing
// and takes no ownership.
HWND H(Window window) { return static_cast<HWND>(window); }
// On Windows wchar_t is 16 bits wide like char16_t, so the text is reinterpreted, not converted.
// The pointer is good only while the string lives unchanged, which holds for the calls here that
// use it at once.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// One handler serves all dialogs created through this shim; the context pointer passed along tells
// them apart.
DialogHandler g_handler = nullptr;

// Messages whose answer is the procedure's return value itself; every
// other answer goes through DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
    // For these the caller needs the value itself: the WM_CTLCOLOR messages return a brush, and
    // WM_INITDIALOG says whether the system should set the first focus. Returning a bare TRUE
    // would lose that.
    switch (message) {
        case WM_INITDIALOG:
        case WM_QUERYDRAGICON:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSCROLLBAR:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
            return true;
        default:
            return false;
    }
}

// Finds the context stored with the window and lets the handler answer. FALSE hands the message to
// the dialog manager's default treatment.
INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    // The context comes only with WM_INITDIALOG, so it is kept in the window's user data for the
    // messages that follow. Those sent earlier, such as WM_SETFONT, find null there and get the
    // default treatment.
    if (message == WM_INITDIALOG) SetWindowLongPtrW(window, GWLP_USERDATA, l);
    void* context = reinterpret_cast<void*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!context || !g_handler) return FALSE;
    std::intptr_t result = 0;
    if (!g_handler(context, window, message, w, l, &result)) return FALSE;
    // WM_NCDESTROY is the last message of a window. The pointer is cleared after the handler has
    // taken it, because the object behind it may be gone by then.
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (AnswersDirectly(message)) return result;
    // TRUE only says that the message was handled; the sender's answer is read from this slot. It
    // is written after the handler returns, since messages nested inside the handler may use the
    // same slot.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}

// The bytes are read in place, so the vector has to live until the creating call returns. The
// system wants the template aligned to four bytes, which the vector's heap storage gives.
const DLGTEMPLATE* TemplateOf(const std::vector<std::uint8_t>& bytes) {
    return reinterpret_cast<const DLGTEMPLATE*>(bytes.data());
}

}  // namespace

// Has to come before the first dialog is created; otherwise that dialog's WM_INITDIALOG passes
// without reaching the handler.
void SetDialogHandler(DialogHandler handler) { g_handler = handler; }

// Blocks in the system's own message loop until EndModalDialog is called, and returns the result
// given there, or -1 if the dialog could not be created. The context must outlive the dialog, as
// each message brings it back to the handler.
std::intptr_t RunModalDialog(const std::vector<std::uint8_t>& templateBytes, Window owner, void* context) {
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), TemplateOf(templateBytes), H(owner), DialogProcedure,
                                   reinterpret_cast<LPARAM>(context));
}

// Returns as soon as the window exists, or null on failure. Its messages then depend on a loop of
// the caller's, such as RunMessagesUntil, and it is ended with DestroyWindow, not EndModalDialog.
Window CreateModelessDialog(const std::vector<std::uint8_t>& templateBytes, Window owner, void* context) {
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), TemplateOf(templateBytes), H(owner),
                                      DialogProcedure, reinterpret_cast<LPARAM>(context));
}

// Only marks the dialog as finished: the window is destroyed after the handler has returned to the
// modal loop, and RunModalDialog then gives back the result.
void EndModalDialog(Window dialog, std::intptr_t result) { ::EndDialog(H(dialog), result); }

// The dialog's font sets the scale, so this needs the real window. With base units of 6 by 13
// pixels, 4 units across become 6 pixels and 8 units down become 13.
Rect MapDialogUnits(Window dialog, Rect rect) {
    RECT r{rect.left, rect.top, rect.right, rect.bottom};
    ::MapDialogRect(H(dialog), &r);
    return {r.left, r.top, r.right, r.bottom};
}

// #32770 is the class the system gives its dialog boxes, message boxes included. A null window
// yields an empty class name and so false.
bool IsDialogWindow(Window window) { return ClassName(window) == u"#32770"; }

// The leading :: selects the system's function; without it this function would call itself. The
// same holds for the wrappers below that share a system name.
void DestroyWindow(Window window) { ::DestroyWindow(H(window)); }
bool IsWindow(Window window) { return window && ::IsWindow(H(window)); }
Window FirstChild(Window window) { return ::GetWindow(H(window), GW_CHILD); }
Window NextSibling(Window window) { return ::GetWindow(H(window), GW_HWNDNEXT); }
Window RootOf(Window window) { return ::GetAncestor(H(window), GA_ROOT); }
Window FocusWindow() { return ::GetFocus(); }
void SetFocus(Window window) { ::SetFocus(H(window)); }
// A dead handle yields thread 0, which is no thread's id, so the answer is then false.
bool OnThreadOf(Window window) { return ::GetWindowThreadProcessId(H(window), nullptr) == ::GetCurrentThreadId(); }

void SetText(Window window, const std::u16string& text) { ::SetWindowTextW(H(window), Wide(text)); }

std::u16string GetText(Window window) {
    const int length = ::GetWindowTextLengthW(H(window));
    if (length <= 0) return {};
    // One more unit than the text makes room for the terminating null: for "Start" the length is
    // 5, the buffer 6 and the copied count 5. The reported length may exceed the real one, so the
    // final size comes from the copy.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    const int got = ::GetWindowTextW(H(window), reinterpret_cast<wchar_t*>(text.data()), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

// A name longer than 63 characters is cut to fit the buffer with its null; a failed call gives an
// empty string.
std::u16string ClassName(Window window) {
    wchar_t name[64] = {};
    const int length = ::GetClassNameW(H(window), name, 64);
    return std::u16string(reinterpret_cast<const char16_t*>(name), static_cast<std::size_t>(length > 0 ? length : 0));
}

std::uint32_t Style(Window window) { return static_cast<std::uint32_t>(::GetWindowLongW(H(window), GWL_STYLE)); }

// Returns whether the window was disabled before, as EnableWindow does, and not whether the call
// succeeded.
bool Enable(Window window, bool enable) {
    const HWND handle = H(window);
    const HWND focus = ::GetFocus();
    // The focus matters only when disabling, and may sit in a child of the window rather than in
    // the window itself.
    const bool holdsFocus = !enable && focus && (focus == handle || ::IsChild(handle, focus));
    const HWND dialog = ::GetParent(handle);
    // For a top-level window GetParent returns the owner, so the WS_CHILD test makes sure the
    // dialog really contains this control before its focus is moved.
    const bool inDialog = holdsFocus && (::GetWindowLongW(handle, GWL_STYLE) & WS_CHILD) && IsDialogWindow(dialog);
    // The dialog manager moves the focus on as Tab would, before the control
    // goes dark: disabled, it would keep nothing, and the keyboard would reach
    // no control of the dialog.
    if (inDialog) ::SendMessageW(dialog, WM_NEXTDLGCTL, 0, FALSE);
    const bool wasDisabled = ::EnableWindow(handle, enable) != 0;
    // No other control takes it: the dialog keeps it, so its keys still work.
    if (inDialog && !::GetFocus()) ::SetFocus(dialog);
    return wasDisabled;
}
bool IsEnabled(Window window) { return ::IsWindowEnabled(H(window)) != 0; }

// True means that the window was visible before the call, not that it is visible now.
bool Show(Window window, int command) { return ::ShowWindow(H(window), command) != 0; }

bool IsMinimized(Window window) { return ::IsIconic(H(window)) != 0; }

Rect ClientRect(Window window) {
    RECT r{};
    ::GetClientRect(H(window), &r);
    return {r.left, r.top, r.right, r.bottom};
}

// Screen coordinates with the frame included, whereas ClientRect starts at 0, 0 and covers the
// inside only.
Rect WindowRect(Window window) {
    RECT r{};
    ::GetWindowRect(H(window), &r);
    return {r.left, r.top, r.right, r.bottom};
}

void ClientOrigin(Window window, int* x, int* y) {
    POINT origin{0, 0};
    ::ClientToScreen(H(window), &origin);
    *x = origin.x;
    *y = origin.y;
}

// The rectangle holds edges while the system wants a size: {10, 20, 110, 50} places 100 by 30
// pixels at 10, 20. For a child the position counts from its parent's client area, so a WindowRect
// result has to be converted first.
void Place(Window window, Rect rect) {
    ::SetWindowPos(H(window), nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void Invalidate(Window window, bool erase) { ::InvalidateRect(H(window), nullptr, erase); }

// Returns before the message is handled, so a pointer in w or l must still be valid later. False
// if it could not be queued.
bool Post(Window window, unsigned message, std::uintptr_t w, std::intptr_t l) {
    return ::PostMessageW(H(window), message, w, l) != 0;
}

// Waits for the window's answer, so its handler has run by the time this returns.
std::intptr_t Send(Window window, unsigned message, std::uintptr_t w, std::intptr_t l) {
    return ::SendMessageW(H(window), message, w, l);
}

// Numbers from WM_USER would not do for a dialog, because the dialog manager uses some of them
// itself, such as DM_GETDEFID.
unsigned FirstPrivateMessage() { return WM_APP; }

int ComboAppend(Window combo, const std::u16string& text) {
    // Inserting at the end keeps the order of the calls even in a sorted list.
    const LRESULT position = ::SendMessageW(H(combo), CB_INSERTSTRING, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(Wide(text)));
    // The system has two negative answers, CB_ERR and CB_ERRSPACE; callers see -1 for both.
    return position < 0 ? -1 : static_cast<int>(position);
}

int ComboCount(Window combo) { return static_cast<int>(::SendMessageW(H(combo), CB_GETCOUNT, 0, 0)); }
int ComboSelection(Window combo) { return static_cast<int>(::SendMessageW(H(combo), CB_GETCURSEL, 0, 0)); }
// Index -1 clears the selection and also returns -1, so that result alone does not prove a
// failure. The system sends no selection-change notification for this call.
int ComboSelect(Window combo, int index) {
    return static_cast<int>(::SendMessageW(H(combo), CB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

std::u16string ComboText(Window combo, int index) {
    const LRESULT length = ::SendMessageW(H(combo), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // An index outside the list ends here with an empty string, before any buffer is made.
    if (length == CB_ERR || length < 0) return {};
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    const LRESULT got =
        ::SendMessageW(H(combo), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(got == CB_ERR || got < 0 ? 0 : static_cast<std::size_t>(got));
    return text;
}

// A button in the indeterminate state counts as not checked.
bool ButtonChecked(Window button) { return ::SendMessageW(H(button), BM_GETCHECK, 0, 0) == BST_CHECKED; }
void ButtonSetChecked(Window button, bool checked) {
    ::SendMessageW(H(button), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
// Unlike ButtonSetChecked, this notifies the parent with BN_CLICKED, as a user's click would.
void ButtonClick(Window button) { ::SendMessageW(H(button), BM_CLICK, 0, 0); }
void StaticSetIcon(Window label, NativeIcon icon) {
    ::SendMessageW(H(label), STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

// Expects size × size pixels. The caller owns the icon and gives it back through
// DestroyNativeIcon; null means bad arguments or a failed system call.
NativeIcon CreateIconFromPixels(int size, const std::uint32_t* pixels) {
    if (size <= 0 || !pixels) return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = size;
    header.bV5Height = -size;  // top-down rows, as the resource holds them
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    // The masks name the channels of 0xAARRGGBB: in 0x80FF0000 the alpha mask picks 0x80 and the
    // red one 0xFF. The V5 header is used because it has a field for alpha.
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HBITMAP colour = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                        nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    if (!colour || !bits) {
        if (colour) ::DeleteObject(colour);
        return nullptr;
    }
    // 0xAARRGGBB in memory is B, G, R, A: the DIB's own order.
    std::memcpy(bits, pixels, static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    // The alpha channel decides; the mask only has to be there.
    HBITMAP mask = ::CreateBitmap(size, size, 1, 1, nullptr);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    // The system copies both bitmaps into the icon, so they are deleted right after, whether or
    // not the icon was made.
    HICON icon = ::CreateIconIndirect(&info);
    ::DeleteObject(colour);
    if (mask) ::DeleteObject(mask);
    return icon;
}

void DestroyNativeIcon(NativeIcon icon) {
    if (icon) ::DestroyIcon(static_cast<HICON>(icon));
}

// The window keeps the handle without copying the icon, so the icon must outlive its use there.
void SetWindowIcon(Window window, NativeIcon icon, bool big) {
    ::SendMessageW(H(window), WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

// Asks the system, so the size can differ from the fixed 32 and 16 of the framework's own
// GetSystemMetrics.
int SystemIconSize(bool big) { return ::GetSystemMetrics(big ? SM_CXICON : SM_CXSMICON); }

Device BeginPaint(Window window, void** token) {
    // The system needs the same structure again in EndPaint, so it lives on the heap and travels
    // as the token. Each BeginPaint therefore needs one EndPaint with that token, even if the
    // device came back null.
    auto* paint = new PAINTSTRUCT{};
    *token = paint;
    return ::BeginPaint(H(window), paint);
}

void EndPaint(Window window, void* token) {
    auto* paint = static_cast<PAINTSTRUCT*>(token);
    if (!paint) return;
    ::EndPaint(H(window), paint);
    delete paint;
}

// A new memory device holds a one-pixel monochrome bitmap, so drawing on it leaves no usable
// picture. Release it with DeleteDevice.
Device CreateScratchDevice() { return ::CreateCompatibleDC(nullptr); }
void DeleteDevice(Device device) {
    if (device) ::DeleteDC(static_cast<HDC>(device));
}

void FillDialogBackground(Device device, Window window) {
    RECT client{};
    ::GetClientRect(H(window), &client);
    ::FillRect(static_cast<HDC>(device), &client, ::GetSysColorBrush(COLOR_3DFACE));
}

void DrawIcon(Device device, int x, int y, NativeIcon icon, int size) {
    ::DrawIconEx(static_cast<HDC>(device), x, y, static_cast<HICON>(icon), size, size, 0, nullptr, DI_NORMAL);
}

// Has the window draw itself into a memory bitmap and returns the pixels. If the client area is
// empty or the bitmap can't be made, the vector is empty and both sizes are 0.
std::vector<std::uint32_t> PrintClientArea(Window window, int* width, int* height) {
    RECT client{};
    ::GetClientRect(H(window), &client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    *width = 0;
    *height = 0;
    if (w <= 0 || h <= 0) return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    // The negative height puts the top row first. Rows of 32-bit pixels have no padding, so in a 3
    // by 2 picture the pixel at x 1, y 1 is element 4 of 6.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC device = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(device, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<std::uint32_t> pixels;
    if (device && bitmap && bits) {
        // The old bitmap is kept so it can be selected again below: a bitmap should not be deleted
        // while a device still holds it.
        HGDIOBJ previous = ::SelectObject(device, bitmap);
        constexpr UINT kClientOnly = 1;  // PW_CLIENTONLY
        ::PrintWindow(H(window), device, kClientOnly);
        ::GdiFlush();
        // GDI may hold drawing back in a batch; only after the flush above may the bits be read
        // directly.
        const auto* source = static_cast<const std::uint32_t*>(bits);
        pixels.assign(source, source + static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        // GDI leaves alpha undefined; the picture is opaque.
        for (std::uint32_t& pixel : pixels) pixel |= 0xFF000000u;
        ::SelectObject(device, previous);
        *width = w;
        *height = h;
    }
    if (bitmap) ::DeleteObject(bitmap);
    if (device) ::DeleteDC(device);
    return pixels;
}

// With revert false this gives the window's own copy, ready for editing. With true the system
// restores its default menu and the result is null.
Menu SystemMenu(Window window, bool revert) { return ::GetSystemMenu(H(window), revert); }

void ClearMenu(Menu menu) {
    HMENU handle = static_cast<HMENU>(menu);
    // Entries move up after each deletion, so position 0 is deleted as often as there were
    // entries. An invalid menu counts as -1 and the loop doesn't run.
    for (int count = ::GetMenuItemCount(handle); count > 0; --count) ::DeleteMenu(handle, 0, MF_BYPOSITION);
}

bool AppendMenuItem(Menu menu, bool separator, unsigned id, const std::u16string& text) {
    HMENU handle = static_cast<HMENU>(menu);
    if (separator) return ::AppendMenuW(handle, MF_SEPARATOR, 0, nullptr) != 0;
    return ::AppendMenuW(handle, MF_STRING, id, Wide(text)) != 0;
}

// The type takes the framework's MB_ values unchanged and the answer matches its IDOK, IDYES and
// so on, because the checks above tie them to the system's. 0 means that no box could be shown.
int ShowMessageBox(Window owner, const std::u16string& text, const std::u16string& caption, unsigned type) {
    return ::MessageBoxW(H(owner), Wide(text), Wide(caption), type);
}

// The key is posted, not sent, so it passes through the message loop and the dialog manager can
// act on it as on a typed one.
void PostKey(Window target, unsigned virtualKey, bool alt) {
    const auto code = static_cast<WPARAM>(virtualKey);
    const UINT scan = ::MapVirtualKeyW(static_cast<UINT>(code), 0);  // MAPVK_VK_TO_VSC
    const LPARAM context = alt ? (1 << 29) : 0;
    // Repeat count 1, the scan code from bit 16 and the Alt flag in bit 29. Enter, with scan code
    // 0x1C, gives 0x001C0001 down; the release adds bits 30 and 31 and gives 0xC01C0001.
    const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16) | context;
    const LPARAM up = down | (static_cast<LPARAM>(1) << 30) | (static_cast<LPARAM>(1) << 31);
    ::PostMessageW(H(target), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, code, down);
    // The character the key gives, as TranslateMessage would make it: for
    // Enter, Escape and Space it has the key's own code. Tab gives none here;
    // the dialog manager moves the focus on its key-down.
    if (!alt && (code == VK_RETURN || code == VK_ESCAPE || code == VK_SPACE)) {
        ::PostMessageW(H(target), WM_CHAR, code, down);
    }
    ::PostMessageW(H(target), alt ? WM_SYSKEYUP : WM_KEYUP, code, up);
}

namespace {

void Deliver(MSG& message) {
    // The message usually names a control, but the dialog manager works on the whole dialog, hence
    // the top-level window. Messages posted to the thread have no window and go straight on.
    HWND root = message.hwnd ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    // The dialog manager handles keys such as Tab, Enter and Escape here. A message it has taken
    // is already dispatched and must not be dispatched again.
    if (root && IsDialogWindow(root) && ::IsDialogMessageW(root, &message)) return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

}  // namespace

// Handles what is queued and returns without waiting once the queue is empty.
void PumpWaitingMessages() {
    MSG message{};
    // Bounded, so a window that keeps asking to be painted cannot hold it.
    for (int round = 0; round < 10000 && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++round) {
        // The quit request is meant for the outer loop, but reading it removed it from the queue.
        // It is posted again, and the function leaves at once, as the next round would only fetch
        // it again.
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        Deliver(message);
    }
}

int RunMessagesUntil(bool (*done)()) {
    MSG message{};
    // The condition is tested before each wait, so whatever makes it true must come with a
    // message; otherwise the loop sleeps on.
    while (!done()) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        // 0 from GetMessage stands for WM_QUIT, whose exit code is returned, and a negative value
        // for an error. The comparison is split because -1 would also count as true.
        if (got == 0) return static_cast<int>(message.wParam);
        if (got < 0) return -1;
        Deliver(message);
    }
    return 0;
}

namespace {

// Carries the message through the single parameter of EnumWindows. It can live on the caller's
// stack because the enumeration ends before the call returns.
struct PostRequest {
    DWORD process;
    UINT message;
    WPARAM w;
    LPARAM l;
};

BOOL CALLBACK PostToWindow(HWND window, LPARAM context) {
    const auto* request = reinterpret_cast<const PostRequest*>(context);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    // The enumeration covers the top-level windows of all programs, and their dialogs have the
    // same class, so the process id has to match as well.
    if (process == request->process && IsDialogWindow(window)) ::PostMessageW(window, request->message, request->w, request->l);
    // FALSE would stop the enumeration and leave the remaining dialogs without the message.
    return TRUE;
}

// The system's callback takes no context, so the function to call is kept here.
bool (*g_consoleHandler)() = nullptr;

BOOL WINAPI ConsoleHandler(DWORD event) {
    // Ctrl+C is the C runtime's SIGINT, which the caller watches as such.
    if (event == CTRL_C_EVENT) return FALSE;
    // TRUE ends the handling here. FALSE passes the event to the next handler and finally to the
    // system's default, which ends the process.
    return g_consoleHandler && g_consoleHandler() ? TRUE : FALSE;
}

}  // namespace

// Posting doesn't wait for the windows, so another thread, such as the one running the console
// handler, can call this.
void PostToProcessDialogs(unsigned message, std::uintptr_t w, std::intptr_t l) {
    PostRequest request{::GetCurrentProcessId(), message, w, l};
    ::EnumWindows(PostToWindow, reinterpret_cast<LPARAM>(&request));
}

bool SetConsoleHandler(bool (*handler)(), bool install) {
    // The function is stored before the system can call ConsoleHandler and cleared only after the
    // handler is withdrawn.
    if (install) g_consoleHandler = handler;
    const bool ok = ::SetConsoleCtrlHandler(ConsoleHandler, install) != 0;
    if (!install) g_consoleHandler = nullptr;
    return ok;
}

void InitCommonControls() {
    INITCOMMONCONTROLSEX request{};
    request.dwSize = sizeof(request);
    request.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES;
    ::InitCommonControlsEx(&request);
}

// Reads the wide command line, since main's narrow arguments may lose characters outside the code
// page. Element 0 is the program's name, as AnswerCommandLine expects; on failure the list is
// empty.
std::vector<std::string> CommandLineUtf8() {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** list = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!list) return arguments;
    for (int i = 0; i < count; ++i) {
        // The size includes the terminating null: "--version" gives 10, and the resize below cuts
        // it to 9. An argument that can't be converted becomes an empty string, so the others keep
        // their positions.
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, list[i], -1, nullptr, 0, nullptr, nullptr);
        std::string narrow(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
        if (size > 0) ::WideCharToMultiByte(CP_UTF8, 0, list[i], -1, narrow.data(), size, nullptr, nullptr);
        narrow.resize(std::strlen(narrow.c_str()));
        arguments.push_back(std::move(narrow));
    }
    ::LocalFree(list);
    return arguments;
}

void WriteStandardOutput(const std::string& text, bool error) {
    const DWORD which = error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    HANDLE output = ::GetStdHandle(which);
    // A windowed program started from a console has no output of its own.
    if ((output == nullptr || output == INVALID_HANDLE_VALUE) && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
        // The handle read before attaching is of no use, so it is asked for again.
        output = ::GetStdHandle(which);
    }
    // With no console or redirection to write to, the text is dropped silently.
    if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace kestrum_ui::win32
