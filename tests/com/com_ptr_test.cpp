// Reference counting through ComPtr, against an object that records its count
// and its end.
#include <gtest/gtest.h>

#include <utility>

#include "platform/com/com_ptr.h"

namespace {

constexpr IID IID_IOther = {0x1F2E3D4C, 0x5B6A, 0x4978, {0x86, 0x95, 0xA4, 0xB3, 0xC2, 0xD1, 0xE0, 0xF1}};
constexpr IID IID_Unknown = {0x2A3B4C5D, 0x6E7F, 0x4081, {0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8, 0x09}};

struct IOther : IUnknown {
protected:
    ~IOther() = default;
};

// Counts references; `ended` and `holderSeenEmpty` outlive it.
class Tracked final : public IOther {
public:
    Tracked(bool& ended, ComPtr<IUnknown>* holder = nullptr, bool* holderSeenEmpty = nullptr)
        : ended_(ended), holder_(holder), holderSeenEmpty_(holderSeenEmpty) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IOther) {
            *object = static_cast<IOther*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++references_; }
    std::uint32_t Release() override {
        const std::uint32_t left = --references_;
        if (left == 0) {
            // A release that re-enters its holder must find it empty already.
            if (holder_) *holderSeenEmpty_ = !*holder_;
            ended_ = true;
            delete this;
        }
        return left;
    }
    std::uint32_t references_ = 0;

private:
    bool& ended_;
    ComPtr<IUnknown>* holder_;
    bool* holderSeenEmpty_;
};

class ComPtrTest : public ::testing::Test {
protected:
    // A fresh object with no references yet.
    Tracked* Make() { return new Tracked(ended_); }
    bool ended_ = false;
};

TEST_F(ComPtrTest, PointerConstructorAddsAndDestructorReleases) {
    Tracked* object = Make();
    {
        ComPtr<IUnknown> held(object);
        EXPECT_EQ(object->references_, 1u);
    }
    EXPECT_TRUE(ended_);
}

TEST_F(ComPtrTest, CopiesShareAndAssignmentReleasesTheOld) {
    Tracked* first = Make();
    bool secondEnded = false;
    auto* second = new Tracked(secondEnded);
    ComPtr<IUnknown> a(first);
    {
        ComPtr<IUnknown> b(a);
        EXPECT_EQ(first->references_, 2u);
        ComPtr<IUnknown> c(second);
        c = b;
        EXPECT_TRUE(secondEnded);
        EXPECT_EQ(first->references_, 3u);
        c = c;  // self-assignment keeps the reference
        EXPECT_EQ(first->references_, 3u);
    }
    EXPECT_EQ(first->references_, 1u);
    EXPECT_FALSE(ended_);
}

TEST_F(ComPtrTest, MoveTransfersWithoutCounting) {
    Tracked* object = Make();
    ComPtr<IUnknown> a(object);
    ComPtr<IUnknown> b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.Get(), object);
    EXPECT_EQ(object->references_, 1u);
    ComPtr<IUnknown> c;
    c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(object->references_, 1u);
}

TEST_F(ComPtrTest, ResetReleasesOnce) {
    Tracked* object = Make();
    ComPtr<IUnknown> held(object);
    object->AddRef();  // a second owner keeps it alive
    held.Reset();
    EXPECT_FALSE(held);
    EXPECT_EQ(object->references_, 1u);
    held.Reset();  // empty: nothing happens
    EXPECT_EQ(object->references_, 1u);
    object->Release();
    EXPECT_TRUE(ended_);
}

TEST_F(ComPtrTest, AttachAdoptsAndDetachHandsOver) {
    Tracked* object = Make();
    object->AddRef();  // an out value the caller owns
    ComPtr<IUnknown> held;
    held.Attach(object);
    EXPECT_EQ(object->references_, 1u);

    IUnknown* raw = held.Detach();
    EXPECT_FALSE(held);
    EXPECT_EQ(raw, object);
    EXPECT_EQ(object->references_, 1u);

    bool otherEnded = false;
    auto* other = new Tracked(otherEnded);
    other->AddRef();
    held.Attach(other);
    held.Attach(raw);  // releases what it held
    EXPECT_TRUE(otherEnded);
    EXPECT_EQ(object->references_, 1u);
}

TEST_F(ComPtrTest, ReleaseAndGetAddressOfEmptiesTheSlot) {
    ComPtr<IUnknown> held(Make());
    IUnknown** slot = held.ReleaseAndGetAddressOf();
    EXPECT_TRUE(ended_);
    EXPECT_EQ(*slot, nullptr);
}

TEST_F(ComPtrTest, AsQueriesAndCounts) {
    Tracked* object = Make();
    ComPtr<IUnknown> held(object);
    ComPtr<IOther> other;
    EXPECT_EQ(held.As(IID_IOther, other), S_OK);
    EXPECT_EQ(other.Get(), object);
    EXPECT_EQ(object->references_, 2u);

    EXPECT_EQ(held.As(IID_Unknown, other), E_NOINTERFACE);  // target reset first
    EXPECT_FALSE(other);
    EXPECT_EQ(object->references_, 1u);

    ASSERT_EQ(held.As(IID_IOther, other), S_OK);
    ComPtr<IUnknown> empty;
    EXPECT_EQ(empty.As(IID_IOther, other), E_POINTER);
    EXPECT_FALSE(other);
    EXPECT_EQ(object->references_, 1u);
}

TEST_F(ComPtrTest, ReleaseThatReentersSeesEmptyHolder) {
    ComPtr<IUnknown> holder;
    bool seenEmpty = false;
    holder = ComPtr<IUnknown>(new Tracked(ended_, &holder, &seenEmpty));
    holder.Reset();
    EXPECT_TRUE(ended_);
    EXPECT_TRUE(seenEmpty);
}

}  // namespace
