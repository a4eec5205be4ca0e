#include "outputs/st2110/nmos/node_settings.h"

#include <arpa/inet.h>

#include <charconv>

namespace kestrum::st2110::nmos {

std::vector<std::string_view> NodeOptionKeys() {
    return {"nmos", "nmos-port", "nmos-registry", "nmos-label", "nmos-address"};
}

std::string ReadNodeSettings(const std::vector<outputs::ExtraItem>& options, NodeSettings& settings) {
    for (const outputs::ExtraItem& item : options) {
        const std::string& key = item.key;
        const std::string& value = item.value;
        const std::string bad = "a bad value in '@" + key + "=" + value + "'";
        if (key == "nmos") {
            if (!item.hasValue || value == "on")
                settings.enabled = true;
            else if (value == "off")
                settings.enabled = false;
            else
                return bad + " (on or off)";
            continue;
        }
        if (key.rfind("nmos-", 0) != 0) continue;
        if (!item.hasValue) return "'@" + key + "' needs a value";
        if (key == "nmos-port") {
            unsigned port = 0;
            const char* end = value.data() + value.size();
            auto [stop, error] = std::from_chars(value.data(), end, port);
            if (value.empty() || error != std::errc() || stop != end || port > 65535) return bad + " (0 to 65535)";
            settings.port = static_cast<std::uint16_t>(port);
        } else if (key == "nmos-registry") {
            if (value.rfind("http://", 0) != 0) return bad + " (an http:// URL)";
            settings.registryUrl = value;
        } else if (key == "nmos-label") {
            settings.label = value;
        } else if (key == "nmos-address") {
            in_addr address{};
            if (value != "any" && inet_pton(AF_INET, value.c_str(), &address) != 1)
                return bad + " (an IPv4 address or any)";
            settings.address = value;
        }
    }
    return {};
}

}  // namespace kestrum::st2110::nmos
