// What the list objects of the output libraries share: the copy of the
// entries the list was made with, the checks before an entry is opened, the
// output most recently opened for each entry (whose frame event
// GetFrameEventName names), and the list calls of a library that has no
// faults to inject or calls to log (the virtual output declares its own).
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "outputs/common/com/ref_count.h"
#include "outputs/common/config/info_text.h"
#include "outputs/common/config/output_entry.h"
#include "playout/output_library.h"

namespace kestrum::outputs {

// `Derived` implements Open (OpenWith below does the work) and may replace
// the other calls of IOutputList and IOutputEvents and InterfaceFor; `Core`
// is the library's output core.
template <class Derived, class Core>
class OutputListBase : public RefCounted<Derived, IOutputList, IOutputEvents> {
public:
    HRESULT GetCount(std::int32_t* count) override {
        if (!count) return E_POINTER;
        *count = static_cast<std::int32_t>(entries_.size());
        return S_OK;
    }
    HRESULT GetInfo(std::int32_t index, OutputInfo* info) override {
        if (!info) return E_POINTER;
        if (!InRange(index)) return E_INVALIDARG;
        *info = EntryAt(index).info;
        return S_OK;
    }
    // The event of the output most recently opened for `index` through this
    // list; the caller frees the string.
    HRESULT GetFrameEventName(std::int32_t index, BSTR* name) override {
        return Guarded([&]() -> HRESULT {
            if (!name) return E_POINTER;
            *name = nullptr;
            if (!InRange(index)) return E_INVALIDARG;
            if (!EntryAt(index).offersFrameEvent) return E_NOTIMPL;
            const std::shared_ptr<Core> core = LatestFor(index);
            if (!core) return E_FAIL;  // nothing opened for this entry yet
            *name = SysAllocString(core->EventName().c_str());
            return *name ? S_OK : E_OUTOFMEMORY;
        });
    }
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

    // What QueryInterface hands out, for a derived list that takes it in
    // (`using OutputListBase::InterfaceFor;`) rather than naming its own.
    void* InterfaceFor(REFIID iid) {
        if (iid == IID_IUnknown || iid == IID_IOutputList) return static_cast<IOutputList*>(this);
        if (iid == IID_IOutputEvents) return static_cast<IOutputEvents*>(this);
        return nullptr;
    }

    // Open, for a library whose cores start from their entry alone:
    //   std::string start(std::int32_t index, const OutputEntry& entry,
    //                     std::shared_ptr<Core>& core);
    // makes and starts the core (it may leave `core` null when the entry
    // cannot be used) and returns an empty string when the output plays,
    // else the one line that says why not: that goes to stderr after
    // `reportPrefix` and the index, the core (if any) is closed and Open
    // answers E_FAIL. An output that plays is handed to `remember` (the
    // library's latest output), remembered for its entry and returned as an
    // `Object`.
    template <class Object, class Start>
    HRESULT OpenWith(std::int32_t index, std::int32_t kind, IUnknown** output, const char* reportPrefix,
                     void (*remember)(std::shared_ptr<Core>), Start&& start) {
        return Guarded([&]() -> HRESULT {
            if (!output) return E_POINTER;
            *output = nullptr;
            if (const HRESULT openable = CheckOpenable(index, kind); openable != S_OK) return openable;
            std::shared_ptr<Core> core;
            const std::string fault = start(index, EntryAt(index), core);
            if (!fault.empty()) {
                std::fprintf(stderr, "%s %d: cannot open: %s\n", reportPrefix, index, fault.c_str());
                // The caller's reason to show: its thread's error object.
                SetErrorDescription(Utf16Text(reportPrefix).c_str(), Utf16Text(fault).c_str());
                if (core) core->Close();
                return E_FAIL;
            }
            remember(core);
            RememberLatest(index, core);
            *output = static_cast<IVideoOutput*>(new Object(std::move(core)));
            return S_OK;
        });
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
