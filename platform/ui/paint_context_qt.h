// The device behind a CPaintDC.
#pragma once

#include <QImage>
#include <QPainter>
#include <memory>

#include "platform/ui/window_tree.h"
#include "platform/ui/wnd.h"

namespace kestrum_ui {

// Paints on the window while it handles the toolkit's paint event; a paint
// message sent at any other time paints into a scratch image, so the
// handler's drawing is harmless there.
struct PaintContext {
    CWnd* window = nullptr;
    QImage scratch;
    std::unique_ptr<QPainter> painter;
};

}  // namespace kestrum_ui
