// What an output library keeps for the whole process and its control API
// reaches: the configuration text that stands in for the environment, the
// serial numbers of opened outputs (never reset, so event names stay unique)
// and the output opened most recently. Each library keeps one instance of
// its own; every call takes the lock briefly and nothing else under it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kestrum::outputs {

template <class Core>
class LibraryState {
public:
    std::optional<std::string> ConfigurationText() {
        std::lock_guard lock(mutex_);
        return configText_;
    }
    // Empty: the library reads its environment again.
    void SetConfigurationText(std::optional<std::string> text) {
        std::lock_guard lock(mutex_);
        configText_ = std::move(text);
    }

    std::uint64_t NextSerial() {
        std::lock_guard lock(mutex_);
        return ++serial_;
    }

    void RememberOutput(std::shared_ptr<Core> core) {
        std::lock_guard lock(mutex_);
        latest_ = std::move(core);
    }
    // Null when nothing was opened in this process.
    std::shared_ptr<Core> LatestOutput() {
        std::lock_guard lock(mutex_);
        return latest_;
    }

private:
    std::mutex mutex_;
    std::optional<std::string> configText_;
    std::uint64_t serial_ = 0;
    std::shared_ptr<Core> latest_;
};

}  // namespace kestrum::outputs
