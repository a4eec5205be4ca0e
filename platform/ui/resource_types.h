// The program's resources as plain data: dialog templates, the string table
// and icons. The program provides one ResourceTable and installs it with
// SetResourceTable (resources.h).
#pragma once

#include <cstdint>
#include <span>

#include "platform/ui/ui_types.h"

// ---- Window styles ----------------------------------------------------------

inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;  // same bit as WS_GROUP: top-level windows only
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;  // same bit as WS_TABSTOP: top-level windows only

inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;  // shown in the task bar

inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_SHELLFONT = 0x48;

// ---- Control styles -----------------------------------------------------------

inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_TYPEMASK = 0xF;

inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD SS_ICON = 0x3;
inline constexpr DWORD SS_TYPEMASK = 0x1F;
inline constexpr DWORD SS_NOPREFIX = 0x80;  // ampersands are shown as typed

inline constexpr DWORD CBS_DROPDOWNLIST = 0x3;
inline constexpr DWORD CBS_SORT = 0x100;

// ---- Dialog templates ---------------------------------------------------------

enum class ControlClass { Button, Static, ComboBox };

// One control of a dialog template. Position and size are in dialog units;
// a drop-down list's height includes its opened list.
struct DialogItemTemplate {
    ControlClass controlClass;
    int id;                    // IDC_STATIC for none
    const char16_t* text;      // null: no text
    UINT iconId;               // SS_ICON statics: the icon resource shown
    short x;
    short y;
    short cx;
    short cy;
    DWORD style;               // WS_CHILD | WS_VISIBLE are implied
};

struct DialogTemplate {
    UINT id;
    DWORD style;
    DWORD exStyle;
    short cx;                  // client size in dialog units
    short cy;
    const char16_t* caption;
    int fontPointSize;
    const char16_t* fontFace;  // "MS Shell Dlg" is the platform's default sans face
    std::span<const DialogItemTemplate> items;
};

// ---- Strings and icons --------------------------------------------------------

struct StringResource {
    UINT id;
    const char16_t* text;
};

// One square image of an icon: size × size pixels, rows top to bottom, each
// pixel 0xAARRGGBB (straight alpha).
struct IconImage {
    int size;
    std::span<const std::uint32_t> pixels;
};

struct IconResource {
    UINT id;
    std::span<const IconImage> images;
};

struct ResourceTable {
    std::span<const DialogTemplate> dialogs;
    std::span<const StringResource> strings;
    std::span<const IconResource> icons;
};
