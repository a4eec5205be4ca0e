/*
 * Gives a paint handler a painter, chosen once in the constructor: the widget itself or an
 * off-screen image. The drawing code then uses the painter without asking which it is.
 */
#include <algorithm>
#include <utility>

#include "platform/ui/icon_qt.h"
#include "platform/ui/paint_context_qt.h"
#include "platform/ui/paint_dc.h"
#include "platform/ui/resources.h"
#include "platform/ui/testing_hooks.h"
#include "platform/ui/window_impl_qt.h"

namespace kestrum_ui {

void EraseBackground(PaintContext& context) {
    if (!context.painter || !context.window) return;
    const QWidget* widget = WidgetOf(*context.window);
    if (!widget) return;
    context.painter->fillRect(widget->rect(), widget->palette().window());
}

}  // namespace kestrum_ui

CPaintDC::CPaintDC(CWnd* window) : context_(std::make_unique<kestrum_ui::PaintContext>()) {
    context_->window = window;
    QWidget* widget = window ? kestrum_ui::WidgetOf(*window) : nullptr;
    // The toolkit allows a painter on a widget only during that widget's paint event, hence the
    // flag.
    if (widget && kestrum_ui::ImplOf(*window).inPaintEvent) {
        context_->painter = std::make_unique<QPainter>(widget);
        return;
    }
    const QSize size = widget ? widget->size() : QSize(1, 1);
    // An image with a zero side is null and cannot be painted on, so a 0 × 20 widget gets a 1 × 20
    // image.
    context_->scratch = QImage(std::max(1, size.width()), std::max(1, size.height()),
                               QImage::Format_ARGB32_Premultiplied);
    context_->painter = std::make_unique<QPainter>(&context_->scratch);
}

// The painter is declared after the scratch image in the context, so it is destroyed first and
// never outlives the image it draws on.
CPaintDC::~CPaintDC() = default;

HDC CPaintDC::GetSafeHdc() const { return context_.get(); }

void CPaintDC::DrawIcon(int x, int y, HICON icon) {
    if (icon) {
        const int size = GetSystemMetrics(SM_CXICON);
        context_->painter->drawPixmap(x, y, kestrum_ui::IconPixmap(icon, size));
    }
    // The hook also hears of null icons and of drawing into the scratch image, but not of a
    // context without a window.
    if (const DrawIconHook hook = kestrum_ui::TheDrawIconHook(); hook && context_->window) hook(*context_->window, x, y, icon);
}
