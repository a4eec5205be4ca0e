// The object IOutputList::Open returns: the shared output object over this
// library's core, which may withhold IVbiOutput for a test and writes the
// summary when the program releases the output.
#pragma once

#include "outputs/common/com/video_output_object.h"
#include "outputs/virtual/device/output_core.h"

namespace kestrum::virtual_output {

using outputs::Guarded;
using outputs::RefCounted;

struct OutputObjectPolicy {
    static bool OffersVbi(const OutputCore& core);
    static void Close(OutputCore& core) noexcept;
};
using VideoOutputObject = outputs::VideoOutputObject<OutputCore, OutputObjectPolicy>;

// What Open returns when a test asks for an object without IVideoOutput.
class PlainObject final : public RefCounted<PlainObject, IUnknown> {
private:
    friend RefCounted;
    ~PlainObject() = default;
    void* InterfaceFor(REFIID iid) { return iid == IID_IUnknown ? static_cast<IUnknown*>(this) : nullptr; }
};

}  // namespace kestrum::virtual_output
