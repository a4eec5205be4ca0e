// Which destinations an interface's IPv4 address makes broadcast ones. The
// kernel treats as broadcast both the address an interface names with `brd`
// and, for a prefix of /30 or wider, the prefix with every host bit set,
// whether or not `brd` was given (lo's 127.255.255.255 is one). A send there
// needs SO_BROADCAST, so every packet would be refused; such a destination is
// refused at Open instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::st2110 {

// One IPv4 address of an interface, in host byte order.
struct InterfaceAddress {
    std::string interfaceName;
    std::uint32_t address = 0;
    std::uint32_t netmask = 0;
    std::uint32_t broadcast = 0;  // as `brd` named it; 0: none
};

// The name of the interface whose address makes `destination` (host byte
// order) a broadcast address; empty when none does.
std::string BroadcastInterfaceOf(std::uint32_t destination, const std::vector<InterfaceAddress>& addresses);

}  // namespace kestrum::st2110
