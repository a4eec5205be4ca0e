// The string table.
#include "res/kestrum_resources.h"
#include "res/resource.h"

namespace {

constexpr StringResource kStrings[] = {
    {IDS_ABOUTBOX, u"&About Kestrum..."},
};

}  // namespace

std::span<const StringResource> KestrumStrings() { return kStrings; }
