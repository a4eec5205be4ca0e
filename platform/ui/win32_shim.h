// The user-interface calls of Windows, in plain C++ types. The framework's
// own headers declare BOOL, WM_PAINT and friends as C++ constants, which
// collide with <windows.h>, so the *_win32.cpp backend calls these and only
// win32_shim.cpp includes <windows.h>. Private to platform/ui.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrum_ui::win32 {

// Message numbers and key codes the backend uses, as the system numbers
// them; win32_shim.cpp checks each against <windows.h>.
inline constexpr unsigned kWmNcDestroy = 0x0082;
inline constexpr unsigned kWmHelp = 0x0053;
inline constexpr unsigned kWmNextDlgCtl = 0x0028;
inline constexpr unsigned kWmInitDialog = 0x0110;
inline constexpr unsigned kWmInitMenu = 0x0116;
inline constexpr unsigned kWmPrintClient = 0x0318;
inline constexpr unsigned kVkTab = 0x09;
inline constexpr unsigned kVkReturn = 0x0D;
inline constexpr unsigned kVkEscape = 0x1B;
inline constexpr unsigned kVkSpace = 0x20;

using Window = void*;      // HWND
using NativeIcon = void*;  // HICON
using Device = void*;      // HDC
using Menu = void*;        // HMENU

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// ---- Dialogs ------------------------------------------------------------------
// The backend's handler of every message the dialog manager gives a dialog
// it built. `context` is the pointer the dialog was created with. True when
// handled, with the answer in *result.
using DialogHandler = bool (*)(void* context, Window window, unsigned message, std::uintptr_t w,
                               std::intptr_t l, std::intptr_t* result);
void SetDialogHandler(DialogHandler handler);

// DialogBoxIndirectParamW: builds the dialog from the template bytes, runs
// its modal loop and gives EndDialog's result; -1 when it cannot be built.
std::intptr_t RunModalDialog(const std::vector<std::uint8_t>& templateBytes, Window owner, void* context);
// CreateDialogIndirectParamW; null when it cannot be built.
Window CreateModelessDialog(const std::vector<std::uint8_t>& templateBytes, Window owner, void* context);
void EndModalDialog(Window dialog, std::intptr_t result);
// Dialog units to pixels with the dialog's own font.
Rect MapDialogUnits(Window dialog, Rect rect);
bool IsDialogWindow(Window window);  // the dialog manager's window class

// ---- Windows ------------------------------------------------------------------
void DestroyWindow(Window window);
bool IsWindow(Window window);
Window FirstChild(Window window);
Window NextSibling(Window window);
Window RootOf(Window window);
Window FocusWindow();
void SetFocus(Window window);
bool OnThreadOf(Window window);

void SetText(Window window, const std::u16string& text);
std::u16string GetText(Window window);
std::u16string ClassName(Window window);
std::uint32_t Style(Window window);

// True when the window was disabled before. A dialog's control that has the
// focus hands it to the next control that can take it before it is disabled,
// as the dialog manager's WM_NEXTDLGCTL does.
bool Enable(Window window, bool enable);
bool IsEnabled(Window window);
// `command` is an SW_ value (ui_types.h keeps the system's numbers). True
// when the window was shown before.
bool Show(Window window, int command);
bool IsMinimized(Window window);

Rect ClientRect(Window window);
Rect WindowRect(Window window);  // screen pixels
// The screen position of the client area's top left corner.
void ClientOrigin(Window window, int* x, int* y);
// Moves and sizes a child window, in its parent's client pixels.
void Place(Window window, Rect rect);
void Invalidate(Window window, bool erase);

bool Post(Window window, unsigned message, std::uintptr_t w, std::intptr_t l);
std::intptr_t Send(Window window, unsigned message, std::uintptr_t w, std::intptr_t l);
// The first private message number (WM_APP).
unsigned FirstPrivateMessage();

// ---- Controls -----------------------------------------------------------------
int ComboAppend(Window combo, const std::u16string& text);  // position or -1
int ComboCount(Window combo);
int ComboSelection(Window combo);
int ComboSelect(Window combo, int index);
std::u16string ComboText(Window combo, int index);
bool ButtonChecked(Window button);
void ButtonSetChecked(Window button, bool checked);
void ButtonClick(Window button);
void StaticSetIcon(Window label, NativeIcon icon);

// ---- Icons and drawing --------------------------------------------------------
// An icon from `size` × `size` pixels of 0xAARRGGBB (straight alpha), rows
// top to bottom; null on failure. DestroyNativeIcon gives it back.
NativeIcon CreateIconFromPixels(int size, const std::uint32_t* pixels);
void DestroyNativeIcon(NativeIcon icon);
void SetWindowIcon(Window window, NativeIcon icon, bool big);
// The system's own icon sizes, at the current DPI.
int SystemIconSize(bool big);

// BeginPaint / EndPaint; *token carries the paint state between them.
Device BeginPaint(Window window, void** token);
void EndPaint(Window window, void* token);
// A memory device that takes drawing harmlessly; DeleteDevice frees it.
Device CreateScratchDevice();
void DeleteDevice(Device device);
void FillDialogBackground(Device device, Window window);
void DrawIcon(Device device, int x, int y, NativeIcon icon, int size);
// The client area through the window's own printing (PrintWindow),
// 0xAARRGGBB row after row; empty when it cannot be drawn.
std::vector<std::uint32_t> PrintClientArea(Window window, int* width, int* height);

// ---- Menus and message boxes -------------------------------------------------
Menu SystemMenu(Window window, bool revert);
void ClearMenu(Menu menu);
bool AppendMenuItem(Menu menu, bool separator, unsigned id, const std::u16string& text);
// MessageBoxW; the answer as the system gives it.
int ShowMessageBox(Window owner, const std::u16string& text, const std::u16string& caption, unsigned type);

// ---- Messages -----------------------------------------------------------------
// Keys as the keyboard delivers them: WM_KEYDOWN / WM_KEYUP (WM_SYSKEY* with
// Alt) posted to `target`, with the WM_CHAR TranslateMessage would add.
// `virtualKey` is the system's key code.
void PostKey(Window target, unsigned virtualKey, bool alt);
// Runs every message waiting now (dialog keys through IsDialogMessageW).
void PumpWaitingMessages();
// Runs messages until `done` says so or WM_QUIT arrives; gives the exit code.
int RunMessagesUntil(bool (*done)());
// Posts the message to every dialog window (the dialog manager's class) of
// this process; the system's own hidden windows are left alone.
void PostToProcessDialogs(unsigned message, std::uintptr_t w, std::intptr_t l);
// SetConsoleCtrlHandler for every console event but Ctrl+C (the C runtime
// turns that into SIGINT); the handler answers whether it took the event.
bool SetConsoleHandler(bool (*handler)(), bool install);
// Loads the common controls, so themed controls are available.
void InitCommonControls();

// ---- Process ------------------------------------------------------------------
std::vector<std::string> CommandLineUtf8();
// Writes to the standard output the process was given, or to the console
// of the parent process; nothing when there is neither.
void WriteStandardOutput(const std::string& text, bool error);

}  // namespace kestrum_ui::win32
