// Control inspection on Qt: everything is read from the widgets themselves,
// and keys and clicks go through the application's event delivery.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <cmath>

#include "platform/ui/control_inspection.h"
#include "platform/ui/dialog_impl_qt.h"
#include "platform/ui/window_impl_qt.h"

namespace kestrum_ui {

namespace {

// A button shows "&&" as "&" and underlines the letter after a single "&".
std::u16string StripMnemonics(const QString& text) {
    std::u16string shown;
    shown.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown.push_back(text[i].unicode());
    }
    return shown;
}

ControlKind KindOf(const QWidget& widget) {
    if (widget.isWindow()) return ControlKind::Dialog;
    if (qobject_cast<const QComboBox*>(&widget)) return ControlKind::ComboBox;
    if (qobject_cast<const QCheckBox*>(&widget)) return ControlKind::CheckBox;
    if (qobject_cast<const QPushButton*>(&widget)) return ControlKind::PushButton;
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return label->pixmap().isNull() ? ControlKind::Label : ControlKind::Icon;
    }
    return ControlKind::None;
}

CRect ToCRect(const QRect& rect) {
    return CRect(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
}

// Pixels to dialog units, to the nearest unit (halves away from zero).
int ToUnits(int pixels, int unitsPerBase, int base) {
    if (base <= 0) return 0;
    return static_cast<int>(std::lround(static_cast<double>(pixels) * unitsPerBase / base));
}

CRect ToDialogUnits(const CRect& pixels, BaseUnits units) {
    return CRect(ToUnits(pixels.left, 4, units.x), ToUnits(pixels.top, 8, units.y), ToUnits(pixels.right, 4, units.x),
                 ToUnits(pixels.bottom, 8, units.y));
}

Qt::Key QtKeyOf(Key key) {
    switch (key) {
        case Key::Return:
            return Qt::Key_Return;
        case Key::Escape:
            return Qt::Key_Escape;
        case Key::Space:
            return Qt::Key_Space;
        case Key::Tab:
            return Qt::Key_Tab;
    }
    return Qt::Key_unknown;
}

QString TextOf(Key key) {
    switch (key) {
        case Key::Return:
            return QStringLiteral("\r");
        case Key::Escape:
            return QString(QChar(0x1B));
        case Key::Space:
            return QStringLiteral(" ");
        case Key::Tab:
            return QStringLiteral("\t");
    }
    return {};
}

}  // namespace

ShownControl InspectControl(const CWnd& window) {
    ShownControl shown;
    const QWidget* widget = WidgetOf(window);
    if (!widget) return shown;

    shown.kind = KindOf(*widget);
    shown.enabled = !widget->testAttribute(Qt::WA_ForceDisabled);
    shown.visible = !widget->isHidden();
    shown.tabStop = (widget->focusPolicy() & Qt::TabFocus) != 0;
    // The window's focus child, whether or not the window is active (the
    // offscreen platform activates none).
    shown.focused = widget->window()->focusWidget() == widget;

    switch (shown.kind) {
        case ControlKind::Dialog:
            shown.text = widget->windowTitle().toStdU16String();
            break;
        case ControlKind::ComboBox: {
            const auto* combo = static_cast<const QComboBox*>(widget);
            shown.selection = combo->currentIndex();
            shown.text = combo->currentIndex() >= 0 ? combo->currentText().toStdU16String() : std::u16string();
            for (int i = 0; i < combo->count(); ++i) shown.items.push_back(combo->itemText(i).toStdU16String());
            break;
        }
        case ControlKind::CheckBox:
        case ControlKind::PushButton: {
            const auto* button = static_cast<const QAbstractButton*>(widget);
            shown.text = StripMnemonics(button->text());
            shown.checked = button->isCheckable() && button->isChecked();
            if (const auto* push = qobject_cast<const QPushButton*>(widget)) shown.defaultButton = push->isDefault();
            break;
        }
        case ControlKind::Label: {
            // The label already shows its text with the marks taken out.
            const auto* label = static_cast<const QLabel*>(widget);
            shown.text = label->text().toStdU16String();
            shown.textCentred = (label->alignment() & Qt::AlignHCenter) != 0;
            break;
        }
        case ControlKind::Icon:
        case ControlKind::None:
            break;
    }

    const QWidget* dialog = widget->window();
    const QPoint origin = widget->isWindow() ? QPoint(0, 0) : widget->mapTo(dialog, QPoint(0, 0));
    shown.clientPixels = ToCRect(QRect(origin, widget->size()));
    shown.dialogUnits = ToDialogUnits(shown.clientPixels, MeasureBaseUnits(dialog->font()));
    return shown;
}

void PressKey(CWnd& window, Key key, bool alt) {
    const QPointer<QWidget> widget = WidgetOf(window);
    if (!widget) return;
    const Qt::KeyboardModifiers modifiers = alt ? Qt::AltModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, QtKeyOf(key), modifiers, TextOf(key));
    QApplication::sendEvent(widget, &press);
    // The press may have closed and deleted the window.
    if (!widget) return;
    QKeyEvent release(QEvent::KeyRelease, QtKeyOf(key), modifiers, TextOf(key));
    QApplication::sendEvent(widget, &release);
}

void Click(CWnd& window) {
    const QPointer<QWidget> widget = WidgetOf(window);
    if (!widget) return;
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    if (!widget) return;
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void ClickCloseBox(CWnd& window) {
    QWidget* widget = WidgetOf(window);
    if (widget && widget->isWindow()) widget->close();
}

Picture GrabClientArea(CWnd& window) {
    Picture picture;
    QWidget* widget = WidgetOf(window);
    if (!widget || widget->width() <= 0 || widget->height() <= 0) return picture;
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image);
    picture.width = image.width();
    picture.height = image.height();
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
    }
    return picture;
}

}  // namespace kestrum_ui
