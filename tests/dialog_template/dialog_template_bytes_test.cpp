// The bytes the system's dialog manager reads: read back here field by
// field, independently of how the builder writes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/dialog_template_bytes.h"

namespace {

using kestrum_ui::BuildDialogTemplateBytes;

// Reads little-endian fields and remembers where it is.
class Reader {
public:
    // Only a reference is kept, so the vector must outlive the Reader. The tests hold it in a
    // local for that reason; a temporary passed here would dangle.
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::size_t Offset() const { return offset_; }
    bool AtEnd() const { return offset_ == bytes_.size(); }
    std::uint8_t Byte() {
        // Reading past the end records a test failure and yields 0 without moving on or throwing.
        // The zero also ends a string in Text(), so a truncated template still lets the test
        // finish.
        if (offset_ >= bytes_.size()) {
            ADD_FAILURE() << "read past the end at " << offset_;
            return 0;
        }
        return bytes_[offset_++];
    }
    std::uint16_t Word() {
        // The low byte is read in its own statement because the operands of | have no fixed order
        // of evaluation. Bytes 82 00 give 0x0082.
        const std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }
    std::uint32_t Dword() {
        const std::uint32_t low = Word();
        return low | (static_cast<std::uint32_t>(Word()) << 16);
    }
    // Coordinates travel as 16-bit two's complement: the x of -3 in the table below is stored as
    // 0xFFFD and comes back as -3 through this cast.
    std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
    std::u16string Text() {
        std::u16string text;
        for (std::uint16_t unit = Word(); unit != 0 && !AtEnd(); unit = Word()) text.push_back(static_cast<char16_t>(unit));
        return text;
    }
    // Padding up to the next DWORD must be zeros.
    void SkipPadding() {
        while (offset_ % 4 != 0) EXPECT_EQ(Byte(), 0) << "padding at " << offset_ - 1;
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t offset_ = 0;
};

// What one control reads back as.
struct ReadItem {
    std::size_t offset;
    std::uint32_t helpId;
    std::uint32_t exStyle;
    std::uint32_t style;
    std::int16_t x, y, cx, cy;
    std::uint32_t id;
    std::uint16_t classMarker;
    std::uint16_t classAtom;
    // Tells which of the next two fields holds the title: ordinal when true, title when false. The
    // other one keeps its zero or empty value.
    bool titleIsOrdinal;
    std::u16string title;
    std::uint16_t ordinal;
    std::uint16_t extraCount;
};

// Consumes one item, from the padding before it to the extra-data count after its title. Items
// must be read in order, as nothing but the end of one tells where the next begins.
ReadItem ReadOneItem(Reader& in) {
    in.SkipPadding();
    ReadItem item{};
    item.offset = in.Offset();
    item.helpId = in.Dword();
    item.exStyle = in.Dword();
    item.style = in.Dword();
    item.x = in.Short();
    item.y = in.Short();
    item.cx = in.Short();
    item.cy = in.Short();
    item.id = in.Dword();
    item.classMarker = in.Word();
    item.classAtom = in.Word();
    // A title is either 0xFFFF and an ordinal, or a string.
    const std::uint16_t first = in.Word();
    if (first == 0xFFFF) {
        item.titleIsOrdinal = true;
        item.ordinal = in.Word();
    } else if (first != 0) {
        // The word read to test for 0xFFFF was already the first character, so it is put back in
        // front of the rest. A first word of 0 is the terminator of an empty title, and nothing
        // more may be read then.
        item.title.push_back(static_cast<char16_t>(first));
        item.title += in.Text();
    }
    item.extraCount = in.Word();
    return item;
}

constexpr DWORD kDialogStyle = DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Texts of odd and even lengths, so that some items need padding and some do not.
constexpr DialogItemTemplate kItems[] = {
    {ControlClass::ComboBox, 1000, nullptr, 0, 7, 7, 162, 37, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {ControlClass::Static, IDC_STATIC, u"Delay:", 0, 7, 26, 21, 8, SS_LEFT},
    {ControlClass::Button, 1001, u"Start", 0, 7, 42, 73, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {ControlClass::Static, IDC_STATIC, nullptr, 128, 14, 14, 20, 20, SS_ICON},
    {ControlClass::Button, IDOK, u"OK", 0, 113, 41, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP},
    {ControlClass::Button, 1002, u"10 bits Video", 0, 7, 60, 57, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlClass::Static, 1003, u"---", 0, -3, 76, 162, 8, SS_CENTER},
};

// The window has WS_VISIBLE and an extended style, so the header test can see both carried over.
// The item count is not given here; it has to come from the length of kItems.
constexpr DialogTemplate kTemplate{100, kDialogStyle | WS_VISIBLE, WS_EX_APPWINDOW, 176, 91, u"Kestrum", 8,
                                   u"MS Shell Dlg", kItems};

TEST(DialogTemplateBytesTest, HeaderCarriesTheTemplatesStylesSizeCaptionAndFont) {
    const std::vector<std::uint8_t> bytes = BuildDialogTemplateBytes(kTemplate);
    Reader in(bytes);
    EXPECT_EQ(in.Word(), 1u) << "extended template version";
    EXPECT_EQ(in.Word(), 0xFFFFu) << "extended template signature";
    EXPECT_EQ(in.Dword(), 0u) << "help id";
    EXPECT_EQ(in.Dword(), WS_EX_APPWINDOW);
    const std::uint32_t style = in.Dword();
    EXPECT_EQ(style & kTemplate.style, kTemplate.style) << "every style of the template is kept";
    // DS_SHELLFONT is two bits, DS_SETFONT and DS_FIXEDSYS. Comparing with the whole mask fails if
    // just one is set, which a test for non-zero would miss.
    EXPECT_EQ(style & DS_SHELLFONT, DS_SHELLFONT);
    EXPECT_EQ(style & kestrum_ui::DS_CENTER, kestrum_ui::DS_CENTER);
    // DS_CENTER is the one bit the builder may add of its own accord. Masking it out together with
    // the template's bits leaves 0 unless something else crept in.
    EXPECT_EQ(style & ~(kTemplate.style | kestrum_ui::DS_CENTER), 0u) << "nothing else is added";
    EXPECT_EQ(in.Word(), std::size(kItems));
    EXPECT_EQ(in.Short(), 0);
    EXPECT_EQ(in.Short(), 0);
    EXPECT_EQ(in.Short(), 176);
    EXPECT_EQ(in.Short(), 91);
    EXPECT_EQ(in.Word(), 0u) << "no menu";
    EXPECT_EQ(in.Word(), 0u) << "the dialog manager's own class";
    EXPECT_EQ(in.Text(), u"Kestrum");
    EXPECT_EQ(in.Word(), 8u) << "point size";
    EXPECT_EQ(in.Word(), 400u) << "normal weight";
    EXPECT_EQ(in.Byte(), 0u) << "not italic";
    EXPECT_EQ(in.Byte(), 1u) << "default character set";
    EXPECT_EQ(in.Text(), u"MS Shell Dlg");
}

TEST(DialogTemplateBytesTest, EveryItemIsDwordAlignedWithItsClassAtomTextAndGeometry) {
    const std::vector<std::uint8_t> bytes = BuildDialogTemplateBytes(kTemplate);
    Reader in(bytes);
    // Skip the header as read in the test above.
    for (int i = 0; i < 4; ++i) in.Dword();
    // Version and signature were taken together as the first of the four DWORDs above. With this
    // template the header ends at byte 78, so the first item starts at 80, after two bytes of
    // padding.
    in.Word();
    for (int i = 0; i < 4; ++i) in.Short();
    in.Word();
    in.Word();
    in.Text();
    in.Word();
    in.Word();
    in.Byte();
    in.Byte();
    in.Text();

    // An item here takes 30 bytes plus its title. "Delay:" needs 14 with its terminator, so 44 in
    // all, and the next item follows at once; "Start" needs 12, so 42, and two bytes of padding
    // come before the next.
    for (const DialogItemTemplate& expected : kItems) {
        // Two controls share IDC_STATIC, so the x position is added to tell them apart in a
        // failure message.
        SCOPED_TRACE(testing::Message() << "control " << expected.id << " at x " << expected.x);
        const ReadItem item = ReadOneItem(in);
        EXPECT_EQ(item.offset % 4, 0u);
        EXPECT_EQ(item.helpId, 0u);
        EXPECT_EQ(item.exStyle, 0u);
        // The table leaves out WS_CHILD and WS_VISIBLE, yet they are expected on each control: the
        // builder has to add them.
        EXPECT_EQ(item.style, expected.style | WS_CHILD | WS_VISIBLE);
        EXPECT_EQ(item.x, expected.x);
        EXPECT_EQ(item.y, expected.y);
        EXPECT_EQ(item.cx, expected.cx);
        EXPECT_EQ(item.cy, expected.cy);
        // Ids are stored as 32 bits, so a signed -1 is compared as 0xFFFFFFFF.
        EXPECT_EQ(item.id, static_cast<std::uint32_t>(expected.id));
        // 0xFFFF announces that a predefined class atom follows in place of a class name string.
        EXPECT_EQ(item.classMarker, 0xFFFFu);
        // The last branch stands for ComboBox, the one other class in kItems. A control of a
        // further class added to the table needs its own branch here.
        const std::uint16_t atom = expected.controlClass == ControlClass::Button   ? 0x0080
                                   : expected.controlClass == ControlClass::Static ? 0x0082
                                                                                   : 0x0085;
        EXPECT_EQ(item.classAtom, atom);
        // The class has to be checked as well, because the low style bits mean something else on
        // other controls: BS_AUTOCHECKBOX and CBS_DROPDOWNLIST are both 3, the same as SS_ICON.
        if ((expected.style & SS_TYPEMASK) == SS_ICON && expected.controlClass == ControlClass::Static) {
            EXPECT_TRUE(item.titleIsOrdinal);
            EXPECT_EQ(item.ordinal, expected.iconId);
        } else {
            EXPECT_FALSE(item.titleIsOrdinal);
            // A null text must come out as an empty title, just a terminator.
            EXPECT_EQ(item.title, expected.text ? expected.text : u"");
        }
        EXPECT_EQ(item.extraCount, 0u);
    }
    // The last item, "---", takes 38 bytes and ends off a DWORD boundary, so this also proves that
    // padding goes before an item and not after the final one.
    EXPECT_TRUE(in.AtEnd()) << "nothing follows the last control";
}

TEST(DialogTemplateBytesTest, MissingCaptionFontAndControlsGiveAMinimalTemplate) {
    // Null caption, point size 0, null font and no items: each optional part is left out at once.
    constexpr DialogTemplate bare{7, WS_POPUP, 0, 10, 20, nullptr, 0, nullptr, {}};
    const std::vector<std::uint8_t> bytes = BuildDialogTemplateBytes(bare);
    Reader in(bytes);
    in.Word();
    in.Word();
    in.Dword();
    in.Dword();
    EXPECT_EQ(in.Dword() & DS_SETFONT, DS_SETFONT) << "a font always follows";
    EXPECT_EQ(in.Word(), 0u);
    for (int i = 0; i < 4; ++i) in.Short();
    in.Word();
    in.Word();
    // A null caption still takes up one zero word; without it the font fields would be read from
    // the wrong place.
    EXPECT_EQ(in.Text(), u"");
    EXPECT_EQ(in.Word(), 8u) << "the default point size";
    in.Word();
    in.Byte();
    in.Byte();
    EXPECT_EQ(in.Text(), u"MS Shell Dlg");
    EXPECT_TRUE(in.AtEnd());
}

}  // namespace
