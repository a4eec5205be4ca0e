#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "platform/ui/controls.h"
#include "platform/ui/dialog_impl_qt.h"
#include "platform/ui/icon_qt.h"
#include "platform/ui/resources.h"
#include "platform/ui/window_impl_qt.h"

namespace kestrum_ui {

namespace {

// A check box without the "toggles itself" style leaves its check to the
// program.
class ManualCheckBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {}
};

int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

QRect ToQRect(const CRect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }

void SetTabStop(QWidget& widget, DWORD style) {
    widget.setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
}

QWidget* MakeButton(CDialog& dialog, QWidget& parent, const DialogItemTemplate& item, int* defaultId) {
    const DWORD type = item.style & BS_TYPEMASK;
    QAbstractButton* button = nullptr;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
        button = type == BS_AUTOCHECKBOX ? new QCheckBox(&parent) : new ManualCheckBox(&parent);
    } else {
        auto* push = new QPushButton(&parent);
        // Enter is the dialog's business (see DialogWidget), not the buttons'.
        push->setAutoDefault(false);
        if (type == BS_DEFPUSHBUTTON) {
            push->setDefault(true);
            *defaultId = item.id;
        }
        button = push;
    }
    SetTabStop(*button, item.style);
    const int id = item.id;
    QObject::connect(button, &QAbstractButton::clicked, button, [&dialog, id] {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED), 0);
    });
    return button;
}

QWidget* MakeStatic(QWidget& parent, const DialogItemTemplate& item, WindowState& state) {
    auto* label = new QLabel(&parent);
    label->setFocusPolicy(Qt::NoFocus);
    const DWORD type = item.style & SS_TYPEMASK;
    if (type == SS_ICON) {
        const int size = GetSystemMetrics(SM_CXICON);
        label->setPixmap(IconPixmap(LoadIconResource(item.iconId), size));
        return label;
    }
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    const Qt::Alignment horizontal = type == SS_CENTER ? Qt::AlignHCenter
                                     : type == SS_RIGHT ? Qt::AlignRight
                                                        : Qt::AlignLeft;
    label->setAlignment(horizontal | Qt::AlignTop);
    state.stripMnemonics = (item.style & SS_NOPREFIX) == 0;
    return label;
}

QWidget* MakeComboBox(QWidget& parent, const DialogItemTemplate& item) {
    auto* combo = new QComboBox(&parent);
    SetTabStop(*combo, item.style);
    return combo;
}

}  // namespace

QFont DialogFont(const DialogTemplate& dialogTemplate) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QString face = dialogTemplate.fontFace ? QString::fromStdU16String(dialogTemplate.fontFace) : QString();
    if (!face.isEmpty() && !face.startsWith(QStringLiteral("MS Shell Dlg")) && QFontDatabase::hasFamily(face)) {
        font.setFamily(face);
    }
    if (dialogTemplate.fontPointSize > 0) font.setPointSize(dialogTemplate.fontPointSize);
    return font;
}

BaseUnits MeasureBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabetWidth =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(alphabetWidth / 26 + 1) / 2, metrics.height()};
}

CRect DialogUnitsToPixels(const CRect& rect, BaseUnits units) {
    return CRect(MulDiv(rect.left, units.x, 4), MulDiv(rect.top, units.y, 8), MulDiv(rect.right, units.x, 4),
                 MulDiv(rect.bottom, units.y, 8));
}

int BuildControls(CDialog& dialog, QWidget& widget, const DialogTemplate& dialogTemplate, BaseUnits units) {
    WindowImpl& impl = ImplOf(dialog);
    int defaultId = IDOK;
    for (const DialogItemTemplate& item : dialogTemplate.items) {
        auto state = std::make_shared<WindowState>();
        state->id = item.id;
        state->style = item.style;
        state->text = item.text ? item.text : u"";
        const CRect rect =
            DialogUnitsToPixels(CRect(item.x, item.y, item.x + item.cx, item.y + item.cy), units);

        QWidget* control = nullptr;
        std::unique_ptr<CWnd> wrapper;
        switch (item.controlClass) {
            case ControlClass::Button:
                control = MakeButton(dialog, widget, item, &defaultId);
                control->setGeometry(ToQRect(rect));
                wrapper = std::make_unique<CButton>();
                break;
            case ControlClass::Static:
                control = MakeStatic(widget, item, *state);
                if ((item.style & SS_TYPEMASK) == SS_ICON) {
                    // An icon static takes the size of its icon.
                    const int size = GetSystemMetrics(SM_CXICON);
                    control->setGeometry(rect.left, rect.top, size, size);
                } else {
                    control->setGeometry(ToQRect(rect));
                }
                wrapper = std::make_unique<CStatic>();
                break;
            case ControlClass::ComboBox: {
                control = MakeComboBox(widget, item);
                // The template's height includes the opened list; the box
                // itself is as high as its font needs.
                const int boxHeight = control->sizeHint().height();
                control->setGeometry(rect.left, rect.top, rect.Width(), boxHeight);
                const int itemHeight = std::max(1, QFontMetrics(widget.font()).height());
                static_cast<QComboBox*>(control)->setMaxVisibleItems(
                    std::max(1, (rect.Height() - boxHeight) / itemHeight));
                state->droppedRect = rect;
                wrapper = std::make_unique<CComboBox>();
                break;
            }
        }
        {
            std::lock_guard lock(state->mutex);
            state->widget = control;
        }
        ShowStateText(*state);
        BindState(*wrapper, state);
        impl.children.push_back({state, std::move(wrapper), nullptr});
    }
    return defaultId;
}

}  // namespace kestrum_ui
