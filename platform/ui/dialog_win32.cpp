// Dialogs are the system's: the template becomes an in-memory dialog
// template for the dialog manager, which builds the real controls and runs
// keyboard navigation (Tab, Enter for the default button, Escape for
// Cancel). The dialog procedure hands the messages to the CDialog's maps.
#include <algorithm>
#include <set>
#include <utility>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_impl_win32.h"
#include "platform/ui/dialog_template_bytes.h"
#include "platform/ui/paint_context_win32.h"
#include "platform/ui/resources.h"
#include "platform/ui/system_menu_defaults.h"
#include "platform/ui/testing_hooks.h"
#include "platform/ui/window_impl_win32.h"

using kestrum_ui::DialogImpl;
using kestrum_ui::ImplOf;
using kestrum_ui::TheModalHook;
using kestrum_ui::WindowImpl;
namespace win32 = kestrum_ui::win32;

namespace {

// Messages of the system the procedure takes (the shim keeps their values).
constexpr unsigned kInitDialog = win32::kWmInitDialog;
constexpr unsigned kDestroyedLast = win32::kWmNcDestroy;
constexpr unsigned kInitMenu = win32::kWmInitMenu;
constexpr unsigned kHelp = win32::kWmHelp;
constexpr unsigned kPrintClient = win32::kWmPrintClient;

unsigned RunModalHookMessage() { return win32::FirstPrivateMessage() + 2; }

std::set<win32::Window>& LiveDialogs() {
    static std::set<win32::Window> dialogs;
    return dialogs;
}

std::unique_ptr<CWnd> WrapperFor(ControlClass controlClass) {
    switch (controlClass) {
        case ControlClass::Button:
            return std::make_unique<CButton>();
        case ControlClass::ComboBox:
            return std::make_unique<CComboBox>();
        case ControlClass::Static:
            break;
    }
    return std::make_unique<CStatic>();
}

// Binds the controls the dialog manager made, which it creates in template
// order and keeps in that order among the dialog's children.
void RecordControls(CDialog& dialog, win32::Window window, const DialogTemplate& dialogTemplate) {
    WindowImpl& impl = ImplOf(dialog);
    impl.children.clear();
    win32::Window control = win32::FirstChild(window);
    for (const DialogItemTemplate& item : dialogTemplate.items) {
        if (!control) break;
        auto state = std::make_shared<kestrum_ui::WindowState>();
        state->id = item.id;
        state->style = item.style;
        {
            std::lock_guard lock(state->mutex);
            state->window = control;
            state->dialog = window;
            state->text = item.text ? item.text : u"";
        }
        const bool icon = item.controlClass == ControlClass::Static && (item.style & SS_TYPEMASK) == SS_ICON;
        if (!icon) {
            // The dialog manager sizes each control from its own width and
            // height, which can round a pixel away from the corners that
            // MapDialogRect gives; the corners are what the dialog reports.
            const win32::Rect rect =
                win32::MapDialogUnits(window, win32::Rect{item.x, item.y, item.x + item.cx, item.y + item.cy});
            win32::Place(control, rect);
            state->droppedRect = CRect(rect.left, rect.top, rect.right, rect.bottom);
        }
        if (icon) {
            // The icon comes from the program's resource table, not from the
            // executable's resources the ordinal would name.
            win32::StaticSetIcon(control, kestrum_ui::NativeIconOf(LoadIconResource(item.iconId),
                                                                   win32::SystemIconSize(true)));
        }
        std::unique_ptr<CWnd> wrapper = WrapperFor(item.controlClass);
        kestrum_ui::BindState(*wrapper, state);
        impl.children.push_back({state, std::move(wrapper), nullptr});
        control = win32::NextSibling(control);
    }
}

void ShowPendingTexts(WindowImpl& impl) {
    auto showIfPending = [](kestrum_ui::WindowState& state) {
        bool pending = false;
        {
            std::lock_guard lock(state.mutex);
            pending = state.updatePending;
        }
        if (pending) kestrum_ui::ShowStateText(state);
    };
    showIfPending(*impl.state);
    for (WindowImpl::Child& child : impl.children) showIfPending(*child.state);
}

void Forget(DialogImpl& dialog) {
    WindowImpl& impl = ImplOf(*dialog.owner);
    LiveDialogs().erase(dialog.window);
    for (WindowImpl::Child& child : impl.children) kestrum_ui::DetachWindow(*child.state);
    kestrum_ui::DetachWindow(*impl.state);
    impl.children.clear();
    impl.systemMenu.reset();
    dialog.window = nullptr;
}

LRESULT Initialise(DialogImpl& dialog, win32::Window window) {
    CDialog& owner = *dialog.owner;
    WindowImpl& impl = ImplOf(owner);
    const DialogTemplate& dialogTemplate = *dialog.dialogTemplate;
    dialog.window = window;
    LiveDialogs().insert(window);
    impl.windowStyle = dialogTemplate.style;
    {
        std::lock_guard lock(impl.state->mutex);
        impl.state->window = window;
        impl.state->dialog = window;
        impl.state->style = dialogTemplate.style;
        impl.state->text = dialogTemplate.caption ? dialogTemplate.caption : u"";
    }
    if (dialogTemplate.style & WS_SYSMENU) {
        impl.systemMenu.emplace();
        kestrum_ui::FillDefaultSystemMenu(*impl.systemMenu, dialogTemplate.style);
    }
    RecordControls(owner, window, dialogTemplate);

    CDataExchange exchange(&owner);
    owner.DoDataExchange(&exchange);
    const BOOL focusFirst = owner.OnInitDialog();
    if (!dialog.window) return FALSE;  // destroyed during initialisation
    kestrum_ui::SyncSystemMenu(owner);
    if (dialog.modal && !dialog.ended && TheModalHook()) win32::Post(window, RunModalHookMessage(), 0, 0);
    // TRUE lets the dialog manager focus the first control Tab reaches.
    return focusFirst ? TRUE : FALSE;
}

bool HandleDialogMessage(void* context, win32::Window window, unsigned message, std::uintptr_t w, std::intptr_t l,
                         std::intptr_t* result) {
    auto& dialog = *static_cast<DialogImpl*>(context);
    CDialog& owner = *dialog.owner;
    WindowImpl& impl = ImplOf(owner);
    *result = 0;
    if (message == kInitDialog) {
        *result = Initialise(dialog, window);
        return true;
    }
    if (message == kDestroyedLast) {
        Forget(dialog);
        return false;
    }
    if (!dialog.window) return false;
    if (message == kestrum_ui::ShowTextMessage()) {
        ShowPendingTexts(impl);
        return true;
    }
    if (message == RunModalHookMessage()) {
        if (const ModalHook hook = TheModalHook(); hook && dialog.modal && !dialog.ended) {
            // The dialog manager shows a modal dialog once its queue is
            // empty; the hook sees it as the user would, already up.
            if (!(win32::Style(window) & WS_VISIBLE)) win32::Show(window, SW_SHOW);
            hook(owner);
        }
        return true;
    }
    switch (message) {
        case WM_SYSCOMMAND: {
            const bool outerCommand = std::exchange(impl.inSystemCommand, true);
            const bool outerWanted = std::exchange(impl.systemDefaultWanted, false);
            owner.SendMessage(message, w, l);
            const bool wanted = impl.systemDefaultWanted;
            impl.inSystemCommand = outerCommand;
            impl.systemDefaultWanted = outerWanted;
            return !wanted;
        }
        case WM_COMMAND:
        case WM_CLOSE:
            owner.SendMessage(message, w, l);
            return true;
        case kHelp:
            owner.SendMessage(WM_COMMAND, ID_HELP, 0);
            return true;
        case WM_PAINT:
            impl.inPaint = true;
            impl.painted = false;
            owner.SendMessage(WM_PAINT, 0, 0);
            impl.inPaint = false;
            // Nothing painted: the system paints the dialog as usual.
            return std::exchange(impl.painted, false);
        case kPrintClient:
            impl.printDevice = reinterpret_cast<win32::Device>(w);
            impl.painted = false;
            owner.SendMessage(WM_PAINT, 0, 0);
            impl.printDevice = nullptr;
            return std::exchange(impl.painted, false);
        case WM_QUERYDRAGICON: {
            const auto icon = reinterpret_cast<HICON>(owner.SendMessage(WM_QUERYDRAGICON, 0, 0));
            *result = reinterpret_cast<std::intptr_t>(kestrum_ui::NativeIconOf(icon, win32::SystemIconSize(true)));
            return true;
        }
        case kInitMenu:
            if (reinterpret_cast<win32::Menu>(w) == win32::SystemMenu(window, false)) kestrum_ui::SyncSystemMenu(owner);
            return false;
        default:
            return false;
    }
}

win32::Window OwnerWindow(const CWnd* parent) {
    win32::Window window = parent ? kestrum_ui::WindowOf(*parent) : nullptr;
    return window ? win32::RootOf(window) : nullptr;
}

}  // namespace

namespace kestrum_ui {

bool AnyDialogShown() {
    return std::any_of(LiveDialogs().begin(), LiveDialogs().end(),
                       [](win32::Window window) { return (win32::Style(window) & WS_VISIBLE) != 0; });
}

}  // namespace kestrum_ui

CDialog::CDialog(UINT templateId, CWnd* parent) : dialog_(std::make_unique<DialogImpl>()) {
    dialog_->owner = this;
    dialog_->templateId = templateId;
    dialog_->parent = parent;
}

CDialog::~CDialog() { DestroyWindow(); }

namespace kestrum_ui {

DialogCore& CoreOf(const CDialog& dialog) { return *dialog.dialog_; }

}  // namespace kestrum_ui

// Here only the preparation: the dialog manager builds the window, and the
// initialisation runs when it sends WM_INITDIALOG.
BOOL CDialog::BuildAndInitialise() {
    if (!kestrum_ui::StartBuild(*this, *dialog_)) return FALSE;
    win32::SetDialogHandler(HandleDialogMessage);
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    if (!BuildAndInitialise()) return -1;
    const std::vector<std::uint8_t> bytes = kestrum_ui::BuildDialogTemplateBytes(*dialog_->dialogTemplate);
    dialog_->modal = true;
    const std::intptr_t answer = win32::RunModalDialog(bytes, OwnerWindow(dialog_->parent), dialog_.get());
    dialog_->modal = false;
    if (dialog_->window) Forget(*dialog_);
    if (answer == -1 && !dialog_->ended) return -1;  // the system could not build it
    return dialog_->result;
}

BOOL CDialog::Create() {
    if (!BuildAndInitialise()) return FALSE;
    const std::vector<std::uint8_t> bytes = kestrum_ui::BuildDialogTemplateBytes(*dialog_->dialogTemplate);
    dialog_->modal = false;
    win32::Window window = win32::CreateModelessDialog(bytes, OwnerWindow(dialog_->parent), dialog_.get());
    if (!window || !dialog_->window) return FALSE;
    if (dialog_->ended) {
        // The dialog manager shows a visible template after initialisation.
        win32::Show(window, SW_HIDE);
        return FALSE;
    }
    return TRUE;
}

void CDialog::DestroyWindow() {
    win32::Window window = dialog_->window;
    if (!window) return;
    if (dialog_->modal) {
        // The modal loop destroys its window as it returns.
        win32::EndModalDialog(window, dialog_->result);
        return;
    }
    win32::DestroyWindow(window);
    if (dialog_->window) Forget(*dialog_);
}

void CDialog::EndDialog(int result) {
    dialog_->ended = true;
    dialog_->result = result;
    if (!dialog_->window) return;
    if (dialog_->modal) {
        win32::EndModalDialog(dialog_->window, result);
    } else {
        win32::Show(dialog_->window, SW_HIDE);
    }
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (!dialog_->window || !control) return;
    win32::Window target = kestrum_ui::WindowOf(*control);
    // The dialog manager moves the focus and the default button together.
    if (target) win32::Send(dialog_->window, win32::kWmNextDlgCtl, reinterpret_cast<std::uintptr_t>(target), 1);
}

void CDialog::MapDialogRect(CRect* rect) const {
    if (!dialog_->window) return;
    const win32::Rect pixels =
        win32::MapDialogUnits(dialog_->window, win32::Rect{rect->left, rect->top, rect->right, rect->bottom});
    *rect = CRect(pixels.left, pixels.top, pixels.right, pixels.bottom);
}
