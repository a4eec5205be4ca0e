#include <QAbstractButton>
#include <QComboBox>

#include "platform/ui/controls.h"
#include "platform/ui/window_impl_qt.h"

namespace {

QComboBox* ComboOf(const CWnd& window) { return qobject_cast<QComboBox*>(kestrum_ui::WidgetOf(window)); }
QAbstractButton* ButtonOf(const CWnd& window) {
    return qobject_cast<QAbstractButton*>(kestrum_ui::WidgetOf(window));
}

}  // namespace

int CComboBox::AddString(const char16_t* text) {
    QComboBox* combo = ComboOf(*this);
    if (!combo || !text) return CB_ERR;
    // The toolkit selects the first entry of an empty list by itself; a
    // drop-down list here keeps no selection until one is set.
    const int selected = combo->currentIndex();
    combo->addItem(QString::fromStdU16String(text));
    combo->setCurrentIndex(selected);
    return combo->count() - 1;
}

int CComboBox::GetCount() const {
    const QComboBox* combo = ComboOf(*this);
    return combo ? combo->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
    const QComboBox* combo = ComboOf(*this);
    return combo ? combo->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    QComboBox* combo = ComboOf(*this);
    if (!combo) return CB_ERR;
    if (index < 0 || index >= combo->count()) {
        combo->setCurrentIndex(-1);
        return CB_ERR;
    }
    combo->setCurrentIndex(index);
    return index;
}

std::u16string CComboBox::GetLBText(int index) const {
    const QComboBox* combo = ComboOf(*this);
    if (!combo || index < 0 || index >= combo->count()) return {};
    return combo->itemText(index).toStdU16String();
}

void CComboBox::GetDroppedControlRect(CRect* rect) const {
    const QComboBox* combo = ComboOf(*this);
    if (!combo) {
        *rect = CRect();
        return;
    }
    // The dropped rectangle is kept in the dialog's client pixels.
    const CRect dropped = kestrum_ui::ImplOf(*this).state->droppedRect;
    const QPoint origin = combo->parentWidget()->mapToGlobal(QPoint(dropped.left, dropped.top));
    *rect = CRect(origin.x(), origin.y(), origin.x() + dropped.Width(), origin.y() + dropped.Height());
}

int CButton::GetCheck() const {
    const QAbstractButton* button = ButtonOf(*this);
    return button && button->isCheckable() && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int state) {
    QAbstractButton* button = ButtonOf(*this);
    if (button && button->isCheckable()) button->setChecked(state == BST_CHECKED);
}
