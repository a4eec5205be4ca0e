// CPaintDC: the paint context of a window for the span of a paint handler.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/wnd.h"

class CPaintDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    // The device, as WPARAM of WM_ICONERASEBKGND.
    HDC GetSafeHdc() const;
    // Draws the icon at its system size (SM_CXICON × SM_CYICON) with its top
    // left corner at x, y of the client area.
    void DrawIcon(int x, int y, HICON icon);

private:
    std::unique_ptr<kestrum_ui::PaintContext> context_;
};

// Tests see every DrawIcon through this, in addition to the drawing.
using DrawIconHook = std::function<void(CWnd& window, int x, int y, HICON icon)>;
void SetDrawIconHookForTesting(DrawIconHook hook);
