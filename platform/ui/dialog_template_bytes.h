// A dialog template of the program's resources as the bytes of the
// platform's extended in-memory template (DLGTEMPLATEEX followed by one
// DLGITEMTEMPLATEEX per control), ready for the system's dialog manager.
// Pure data in, bytes out, so it is tested on every build.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/resource_types.h"

namespace kestrum_ui {

// Styles the builder adds: the window is centred on its owner (or the
// screen) as the other backend places it.
inline constexpr DWORD DS_CENTER = 0x0800;

// Class atoms of the system's predefined control classes.
inline constexpr WORD kButtonAtom = 0x0080;
inline constexpr WORD kStaticAtom = 0x0082;
inline constexpr WORD kComboBoxAtom = 0x0085;

// Every control is a visible child (WS_CHILD | WS_VISIBLE); an SS_ICON
// static names its icon by ordinal. The font is the template's; a template
// without DS_SETFONT still gets it, since every template here names one.
// The bytes are 16-bit words in the platform's little-endian order.
std::vector<std::uint8_t> BuildDialogTemplateBytes(const DialogTemplate& dialogTemplate);

}  // namespace kestrum_ui
