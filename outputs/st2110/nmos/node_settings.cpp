/*
 * Lays the "@nmos" options over settings that already hold the defaults. ReadNodeSettings goes
 * through the items in order, so a repeated key takes its last value, and it stops at the first
 * bad one with the message to show. Values read before that stay written, so the settings are not
 * to be used after an error.
 */
#include "outputs/st2110/nmos/node_settings.h"

#include <arpa/inet.h>

#include <charconv>

namespace kestrum::st2110::nmos {

std::vector<std::string_view> NodeOptionKeys() {
    return {"nmos", "nmos-port", "nmos-registry", "nmos-registry-port", "nmos-label", "nmos-address"};
}

std::string ReadNodeSettings(const std::vector<outputs::ExtraItem>& options, NodeSettings& settings) {
    for (const outputs::ExtraItem& item : options) {
        const std::string& key = item.key;
        const std::string& value = item.value;
        const std::string bad = "a bad value in '@" + key + "=" + value + "'";
        // A bare "@nmos" means the same as "@nmos=on".
        if (key == "nmos") {
            if (!item.hasValue || value == "on")
                settings.enabled = true;
            else if (value == "off")
                settings.enabled = false;
            else
                return bad + " (on or off)";
            continue;
        }
        // rfind from position 0 is a prefix test. Keys of other options are passed over, and so is
        // an unknown "nmos-" key once it has a value.
        if (key.rfind("nmos-", 0) != 0) continue;
        if (!item.hasValue) return "'@" + key + "' needs a value";
        unsigned port = 0;
        const char* end = value.data() + value.size();
        // Tried on every value, but only the port keys look at the result. "3212" passes; "80a"
        // stops early, "-1" does not parse and "70000" exceeds the range.
        auto [stop, error] = std::from_chars(value.data(), end, port);
        const bool isPort = !value.empty() && error == std::errc() && stop == end && port <= 65535;
        if (key == "nmos-port") {
            if (!isPort) return bad + " (0 to 65535)";
            settings.port = static_cast<std::uint16_t>(port);
        } else if (key == "nmos-registry-port") {
            if (!isPort || port == 0) return bad + " (1 to 65535)";
            settings.registryPort = static_cast<std::uint16_t>(port);
        } else if (key == "nmos-registry") {
            // A host name or address: the configuration's ':' cannot be in a value.
            if (value.find_first_of(":/ ") != std::string::npos) return bad + " (a host name or IPv4 address)";
            settings.registryHost = value;
        } else if (key == "nmos-label") {
            settings.label = value;
        } else if (key == "nmos-address") {
            // The parsed address only proves the text valid; the text itself is stored. An empty
            // value is refused here.
            in_addr address{};
            if (value != "any" && inet_pton(AF_INET, value.c_str(), &address) != 1)
                return bad + " (an IPv4 address or any)";
            settings.address = value;
        }
    }
    return {};
}

}  // namespace kestrum::st2110::nmos
