// The Win32 shims keep the values the platform headers copy by hand from the
// system and check each against <windows.h>; this is the one comparison they
// share. Values compare as numbers (signed or not, an enumerator too), so the
// copy's type may differ from the system's.
#pragma once

#include <type_traits>
#include <utility>

namespace kestrum::kernel {

template <typename Copied, typename System>
constexpr bool SameValue(Copied copied, System system) {
    if constexpr (std::is_enum_v<System>) {
        return std::cmp_equal(copied, static_cast<std::underlying_type_t<System>>(system));
    } else {
        return std::cmp_equal(copied, system);
    }
}

}  // namespace kestrum::kernel
