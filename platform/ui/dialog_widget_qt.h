// The toolkit window of a CDialog. Every way the user ends it (Enter,
// Escape, the close box) becomes a message to the CDialog, so the dialog's
// OnOK and OnCancel decide. Alt+Space opens the system menu whichever
// control has the focus.
#pragma once

#include <QDialog>

#include "platform/ui/ui_types.h"

class CDialog;

namespace kestrum_ui {

class DialogWidget final : public QDialog {
public:
    DialogWidget(CDialog& owner, QWidget* parent, Qt::WindowFlags flags);
    // The CDialog lets go before it deletes the widget.
    void Disown() { owner_ = nullptr; }
    void SetDefaultButtonId(int id) { defaultButtonId_ = id; }

    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Send(UINT message, WPARAM w);
    CDialog* owner_;
    int defaultButtonId_ = IDOK;
};

}  // namespace kestrum_ui
