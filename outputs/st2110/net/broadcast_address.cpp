/*
 * Finds the first listed interface address that makes a destination broadcast, by its named
 * address or its prefix.
 */
#include "outputs/st2110/net/broadcast_address.h"

namespace kestrum::st2110 {

std::string BroadcastInterfaceOf(std::uint32_t destination, const std::vector<InterfaceAddress>& addresses) {
    for (const InterfaceAddress& a : addresses) {
        if (a.broadcast != 0 && a.broadcast == destination) return a.interfaceName;
        // /31 and /32 have no broadcast address of their prefix.
        const bool widerThan31 = (a.netmask & 0x3u) == 0;
        if (widerThan31 && a.netmask != 0 && ((a.address & a.netmask) | ~a.netmask) == destination)
            return a.interfaceName;
    }
    return {};
}

}  // namespace kestrum::st2110
