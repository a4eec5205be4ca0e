// The fixture the conformance cases share: one library of the table, the
// entry it is opened with, and a picture of the entry's size.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "output_libraries.h"
#include "output_session.h"

namespace kestrum::conformance {

// SD, interlaced, with VBI lines and two audio channels: every kind of put.
inline constexpr const char* kCommonEntry = "625i50,channels=2";
// Positions ahead of the output that every library accepts (depth 32 by
// default) and that a busy machine does not overtake while a case fills them.
inline constexpr std::uint64_t kComfortablyAhead = 12;

class OutputConformance : public ::testing::TestWithParam<OutputLibrary> {
protected:
    void SetUp() override { Select(kCommonEntry); }

    void Select(const std::string& entry) {
        selection_.reset();
        selection_ = std::make_unique<LibrarySelection>(GetParam(), entry);
        list_ = selection_->CreateList();
        ASSERT_TRUE(list_) << "the library is not created by class id";
    }
    // Opens entry 0 and makes a picture of its size.
    OpenedOutput Open() {
        OpenedOutput opened = OpenFirst(list_.Get());
        if (opened.video) picture_.assign(static_cast<std::size_t>(opened.PictureBytes()), 0x80);
        return opened;
    }
    // BeginFrame for a position comfortably ahead; that position, or 0 when
    // three tries were refused.
    std::uint64_t BeginAhead(const OpenedOutput& output) const {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::uint64_t position = output.Position() + kComfortablyAhead;
            if (output.video->BeginFrame(position, 0) == S_OK) return position;
        }
        return 0;
    }

    std::unique_ptr<LibrarySelection> selection_;
    ComPtr<IOutputList> list_;
    std::vector<std::uint8_t> picture_;
};

std::string LibraryName(const ::testing::TestParamInfo<OutputLibrary>& info);

}  // namespace kestrum::conformance
