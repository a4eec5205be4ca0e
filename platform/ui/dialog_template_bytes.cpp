/*
 * Writes a DialogTemplate as one header followed by a record per control. ByteWriter appends each
 * field low byte first, and BuildDialogTemplateBytes calls it in the exact order of the format.
 * The fields carry no labels, so adding, dropping or moving one shifts the meaning of everything
 * after it.
 */
#include "platform/ui/dialog_template_bytes.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace kestrum_ui {

namespace {

class ByteWriter {
public:
    // Shifts rather than copies memory, so the host's byte order does not matter: 0x1234 becomes
    // 34 12.
    void Word(WORD value) {
        bytes_.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void Dword(DWORD value) {
        Word(static_cast<WORD>(value & 0xFFFF));
        Word(static_cast<WORD>(value >> 16));
    }
    // The cast keeps the bit pattern of negative values: -1 is written as FF FF.
    void Short(short value) { Word(static_cast<WORD>(value)); }
    void Byte(std::uint8_t value) { bytes_.push_back(value); }
    // A zero-terminated UTF-16 string; null writes the empty string.
    void Text(const char16_t* text) {
        if (text)
            for (const char16_t* unit = text; *unit; ++unit) Word(static_cast<WORD>(*unit));
        Word(0);
    }
    // The leading 0xFFFF tells the reader that a number follows where a string could stand.
    void Ordinal(WORD value) {
        Word(0xFFFF);
        Word(value);
    }
    // Pads relative to the start of the buffer: 70 bytes grow to 72, and 72 stay as they are.
    void AlignToDword() {
        while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    }
    // Empties the writer, so it comes last.
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

WORD AtomOf(ControlClass controlClass) {
    switch (controlClass) {
        case ControlClass::Button:
            return kButtonAtom;
        case ControlClass::Static:
            return kStaticAtom;
        case ControlClass::ComboBox:
            return kComboBoxAtom;
    }
    return kStaticAtom;
}

constexpr WORD kExtendedVersion = 1;
// Stands where the older template format has the high word of its style, and so tells the two
// apart.
constexpr WORD kExtendedSignature = 0xFFFF;
constexpr WORD kNormalWeight = 400;
constexpr std::uint8_t kDefaultCharset = 1;

}  // namespace

std::vector<std::uint8_t> BuildDialogTemplateBytes(const DialogTemplate& dialogTemplate) {
    // The count is a WORD; a longer list (never written by hand) is cut.
    const std::size_t count =
        std::min<std::size_t>(dialogTemplate.items.size(), std::numeric_limits<WORD>::max());

    ByteWriter out;
    out.Word(kExtendedVersion);
    out.Word(kExtendedSignature);
    out.Dword(0);  // help id
    out.Dword(dialogTemplate.exStyle);
    // DS_SETFONT announces the font fields written after the caption; without it they would be
    // read as the first control.
    out.Dword(dialogTemplate.style | DS_SETFONT | DS_CENTER);
    // Must equal the number of records the loop below writes.
    out.Word(static_cast<WORD>(count));
    out.Short(0);  // x, y: DS_CENTER places it
    out.Short(0);
    out.Short(dialogTemplate.cx);
    out.Short(dialogTemplate.cy);
    out.Word(0);  // no menu
    out.Word(0);  // the dialog manager's own window class
    out.Text(dialogTemplate.caption);
    out.Word(static_cast<WORD>(dialogTemplate.fontPointSize > 0 ? dialogTemplate.fontPointSize : 8));
    out.Word(kNormalWeight);
    out.Byte(0);  // not italic
    out.Byte(kDefaultCharset);
    out.Text(dialogTemplate.fontFace ? dialogTemplate.fontFace : u"MS Shell Dlg");

    for (std::size_t index = 0; index < count; ++index) {
        const DialogItemTemplate& item = dialogTemplate.items[index];
        // Each record starts on a DWORD boundary, and the texts before it can end off one.
        out.AlignToDword();
        out.Dword(0);  // help id
        out.Dword(0);  // extended style
        out.Dword(item.style | WS_CHILD | WS_VISIBLE);
        out.Short(item.x);
        out.Short(item.y);
        out.Short(item.cx);
        out.Short(item.cy);
        out.Dword(static_cast<DWORD>(item.id));
        out.Ordinal(AtomOf(item.controlClass));
        // The static's type is a number in the masked bits, not a flag, so it is compared whole.
        if (item.controlClass == ControlClass::Static && (item.style & SS_TYPEMASK) == SS_ICON) {
            out.Ordinal(static_cast<WORD>(item.iconId));
        } else {
            out.Text(item.text);
        }
        out.Word(0);  // no creation data
    }
    return out.Take();
}

}  // namespace kestrum_ui
