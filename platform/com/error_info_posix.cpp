// The thread's error object slot, and the error objects servers fill it with.
// The runtime is one shared library, so the program and every server it
// loads share each thread's slot.
#include <atomic>
#include <new>
#include <string>

#include "platform/com/com.h"
#include "platform/com/com_ptr.h"

namespace {

class ErrorObject final : public IErrorInfo {
public:
    ErrorObject(const OLECHAR* source, const OLECHAR* description)
        : source_(source ? source : u""), description_(description ? description : u"") {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IUnknown || iid == IID_IErrorInfo)) return E_NOINTERFACE;
        *object = static_cast<IErrorInfo*>(this);
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++references_; }
    std::uint32_t Release() override {
        const std::uint32_t left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetGUID(GUID* iid) override {
        if (!iid) return E_POINTER;
        *iid = GUID{};
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return Copy(source_, source); }
    HRESULT GetDescription(BSTR* description) override { return Copy(description_, description); }
    HRESULT GetHelpFile(BSTR* helpFile) override { return Copy(u"", helpFile); }
    HRESULT GetHelpContext(std::uint32_t* helpContext) override {
        if (!helpContext) return E_POINTER;
        *helpContext = 0;
        return S_OK;
    }

private:
    ~ErrorObject() = default;
    static HRESULT Copy(const std::u16string& text, BSTR* out) {
        if (!out) return E_POINTER;
        *out = SysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    std::atomic<std::uint32_t> references_{1};
    const std::u16string source_;
    const std::u16string description_;
};

// Released when the thread ends.
thread_local ComPtr<IErrorInfo> threadError;

}  // namespace

HRESULT SetErrorInfo(std::uint32_t, IErrorInfo* info) {
    threadError = ComPtr<IErrorInfo>(info);
    return S_OK;
}

HRESULT GetErrorInfo(std::uint32_t, IErrorInfo** info) {
    if (!info) return E_POINTER;
    *info = threadError.Detach();
    return *info ? S_OK : S_FALSE;
}

HRESULT SetErrorDescription(const OLECHAR* source, const OLECHAR* description) {
    ComPtr<IErrorInfo> info;
    info.Attach(new (std::nothrow) ErrorObject(source, description));
    if (!info) return E_OUTOFMEMORY;
    return SetErrorInfo(0, info.Get());
}
