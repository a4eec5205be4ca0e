// Id text, counted strings and per-thread initialisation.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/com/com.h"

namespace {

struct GuidCase {
    GUID id;
    const char* text;
};

// The first two of the eight trailing bytes form the fourth group and the other six the fifth: 01
// 02 03 ... 08 gives "0102-030405060708". Each number is padded to its full width, so 0x000B gives
// "000B".
TEST(GuidToText, BracedUpperCaseWithLeadingZeros) {
    const GuidCase cases[] = {
        {IID_IUnknown, "{00000000-0000-0000-C000-000000000046}"},
        {{0x2934125D, 0x8DB2, 0x483F, {0xBC, 0xFC, 0x0F, 0xEE, 0x30, 0xF2, 0xE5, 0x33}},
         "{2934125D-8DB2-483F-BCFC-0FEE30F2E533}"},
        {{0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
         "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
        {{0x0000000A, 0x000B, 0x00C0, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}},
         "{0000000A-000B-00C0-0102-030405060708}"},
    };
    for (const auto& c : cases) {
        char text[kGuidTextSize];
        // Filling the buffer first exposes a missing end zero, which a buffer that happened to
        // hold zeros would hide.
        std::memset(text, 'x', sizeof text);
        GuidToText(c.id, text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(Bstr, CopiesTextAndKeepsLengthInFront) {
    BSTR text = SysAllocString(u"Kestrum");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 7u);
    EXPECT_EQ(std::u16string_view(text), u"Kestrum");
    // The four bytes before the text hold its length in bytes without the end zero: 7 characters
    // of 2 bytes give 14.
    std::uint32_t byteCount = 0;
    std::memcpy(&byteCount, reinterpret_cast<const unsigned char*>(text) - 4, 4);
    EXPECT_EQ(byteCount, 14u);
    SysFreeString(text);
}

TEST(Bstr, LengthCountsEmbeddedZerosAndEndsWithZero) {
    const char16_t source[] = {u'a', u'\0', u'b', u'\0', u'c'};
    BSTR text = SysAllocStringLen(source, 5);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 5u);
    // The length is passed explicitly, since a view built from the bare pointer would stop at the
    // first zero, after "a".
    EXPECT_EQ(std::u16string_view(text, 5), std::u16string_view(source, 5));
    EXPECT_EQ(text[5], u'\0');
    SysFreeString(text);
}

TEST(Bstr, NullAndEmptyInputs) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);

    // Unlike null, an empty text gives a real allocation with length 0 and an end zero, and it
    // must be freed.
    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    EXPECT_EQ(empty[0], u'\0');
    SysFreeString(empty);

    BSTR room = SysAllocStringLen(nullptr, 3);  // zeroed room to fill
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(SysStringLen(room), 3u);
    // Runs to index 3 inclusive to cover the end zero behind the three characters.
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(room[i], u'\0');
    SysFreeString(room);
}

// 0xFFFFFFFF characters need 0x1FFFFFFFE bytes, more than the 32-bit length prefix can hold; the
// call must refuse instead of wrapping round to a small block.
TEST(Bstr, LengthTooLargeForPrefixGivesNull) { EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr); }

TEST(CoInitialize, CountsPerThread) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);

    // Starts as a failure, so S_OK can only come from the thread. It gets S_OK although this
    // thread has two calls open, and join() makes the value ready to read.
    HRESULT other = E_FAIL;
    std::thread([&other] {
        other = CoInitialize(nullptr);
        CoUninitialize();
    }).join();
    EXPECT_EQ(other, S_OK);

    // The count goes from 2 to 1, back to 2 with S_FALSE, then to 0 after two more calls, so the
    // next initialisation is a first one again.
    CoUninitialize();
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);  // one call still open
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
    // The count stays at 0. If it fell below, the initialisation that follows would not report
    // S_OK.
    CoUninitialize();  // unmatched: ignored
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

}  // namespace
