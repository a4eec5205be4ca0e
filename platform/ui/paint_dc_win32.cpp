/*
 * Chooses the device for a paint handler in a fixed order: the device of a print request, then the
 * window's own paint cycle, then a scratch device. What the constructor acquires is recorded in
 * the context, whose destructor gives it back.
 */
#include <utility>

#include "platform/ui/paint_context_win32.h"
#include "platform/ui/paint_dc.h"
#include "platform/ui/resources.h"
#include "platform/ui/testing_hooks.h"
#include "platform/ui/window_impl_win32.h"

namespace kestrum_ui {

// A print device sets neither `paintToken` nor `scratch`, so it is left alone here: it belongs to
// whoever put it in the window's state.
PaintContext::~PaintContext() {
    if (paintToken) win32::EndPaint(target, paintToken);
    if (scratch) win32::DeleteDevice(device);
}

// Does nothing when the context has no device or its window has no native counterpart.
void EraseBackground(PaintContext& context) {
    if (!context.device || !context.window) return;
    if (win32::Window window = WindowOf(*context.window)) win32::FillDialogBackground(context.device, window);
}

}  // namespace kestrum_ui

CPaintDC::CPaintDC(CWnd* window) : context_(std::make_unique<kestrum_ui::PaintContext>()) {
    namespace win32 = kestrum_ui::win32;
    context_->window = window;
    win32::Window target = window ? kestrum_ui::WindowOf(*window) : nullptr;
    if (target) {
        kestrum_ui::WindowImpl& impl = kestrum_ui::ImplOf(*window);
        // Tested before the paint state, so a print request never reaches BeginPaint, and each
        // context made while it lasts draws on the same device.
        if (impl.printDevice) {
            context_->device = impl.printDevice;
            impl.painted = true;
            return;
        }
        // `painted` limits BeginPaint to one call per paint request: a second CPaintDC in the same
        // handler falls through to the scratch device.
        if (impl.inPaint && !impl.painted) {
            context_->target = target;
            context_->device = win32::BeginPaint(target, &context_->paintToken);
            impl.painted = true;
            return;
        }
    }
    context_->device = win32::CreateScratchDevice();
    context_->scratch = true;
}

CPaintDC::~CPaintDC() = default;

HDC CPaintDC::GetSafeHdc() const { return context_.get(); }

void CPaintDC::DrawIcon(int x, int y, HICON icon) {
    if (icon && context_->device) {
        const int size = GetSystemMetrics(SM_CXICON);
        // The same size picks the image and sets the drawn size.
        kestrum_ui::win32::DrawIcon(context_->device, x, y, kestrum_ui::NativeIconOf(icon, size), size);
    }
    if (const DrawIconHook hook = kestrum_ui::TheDrawIconHook(); hook && context_->window) hook(*context_->window, x, y, icon);
}
