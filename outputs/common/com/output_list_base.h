// What the list objects of the output libraries share: the copy of the
// entries the list was made with, the checks before an entry is opened, and
// the output most recently opened for each entry (whose frame event
// GetFrameEventName names).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "outputs/common/com/ref_count.h"
#include "outputs/common/config/output_entry.h"
#include "playout/output_library.h"

namespace kestrum::outputs {

// `Derived` implements the calls of IOutputList and IOutputEvents and
// InterfaceFor; `Core` is the library's output core.
template <class Derived, class Core>
class OutputListBase : public RefCounted<Derived, IOutputList, IOutputEvents> {
public:
    HRESULT Reserved3() override { return E_NOTIMPL; }
    HRESULT Reserved4() override { return E_NOTIMPL; }
    HRESULT Reserved5() override { return E_NOTIMPL; }

protected:
    explicit OutputListBase(std::vector<OutputEntry> entries) : entries_(std::move(entries)) {}
    ~OutputListBase() = default;

    const std::vector<OutputEntry>& Entries() const { return entries_; }
    bool InRange(std::int32_t index) const {
        return index >= 0 && static_cast<std::size_t>(index) < entries_.size();
    }
    const OutputEntry& EntryAt(std::int32_t index) const { return entries_[static_cast<std::size_t>(index)]; }

    // S_OK when entry `index` exists, is of `kind` (a video renderer) and is
    // free to open.
    HRESULT CheckOpenable(std::int32_t index, std::int32_t kind) const {
        if (!InRange(index)) return E_INVALIDARG;
        const OutputEntry& entry = EntryAt(index);
        if (kind != kOutputKindVideoRenderer || entry.info.kind != kind) return E_INVALIDARG;
        if (entry.info.state != kOutputStateUsable) return E_FAIL;  // in use elsewhere
        return S_OK;
    }

    void RememberLatest(std::int32_t index, std::shared_ptr<Core> core) {
        std::lock_guard lock(mutex_);
        latest_[index] = std::move(core);
    }
    // Null when nothing was opened for `index` through this list.
    std::shared_ptr<Core> LatestFor(std::int32_t index) {
        std::lock_guard lock(mutex_);
        if (auto found = latest_.find(index); found != latest_.end()) return found->second;
        return nullptr;
    }

private:
    const std::vector<OutputEntry> entries_;
    std::mutex mutex_;
    std::map<std::int32_t, std::shared_ptr<Core>> latest_;
};

}  // namespace kestrum::outputs
