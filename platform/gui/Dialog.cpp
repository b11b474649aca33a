/*
 * Builds a dialog's Qt widgets from a template and routes their signals to the dialog's handlers.
 * DoModal or another caller supplies the window; CreateFromTemplate attaches it, makes the
 * controls, fixes the size and runs OnInitDialog, which fills the controls through UpdateData.
 * m_controls keeps one entry for each template control in template order, and lookup, radio
 * groups, tab order and buddies depend on that order. Clicks and changes arrive in OnCommand,
 * arrow steps in OnVScroll. DestroyWindow detaches the page's own objects before the entries and
 * the window go.
 */
#include "platform/gui/Dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "platform/gui/ControlWidgets.h"
#include "platform/gui/Controls.h"
#include "platform/gui/DataExchange.h"
#include "platform/gui/Icons.h"
#include "platform/gui/WinApp.h"

namespace folvex {

// One template control at run time. tmpl points into the template, which must outlive the entry.
// The widget belongs to the dialog window and bound to the page, so both are QPointers that turn
// null if their object is destroyed first; only plain is owned here.
struct CDialog::Control {
    const ControlTemplate* tmpl = nullptr;
    QPointer<QWidget> widget;
    std::unique_ptr<CWnd> plain;  // stands for the control until a page binds its own
    QPointer<CWnd> bound;

    CWnd* Object() const { return bound ? bound.data() : plain.get(); }
};

namespace {

// The dialog's own window when it runs modally: Esc and the close box are
// the dialog's IDCANCEL.
class DialogWindow : public QDialog {
  public:
    DialogWindow(CWnd& owner, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint),
          m_owner(owner) {}
    // Does not call the base class, so the window stays open unless a handler ends the dialog.
    // EndDialog closes it with done, which does not come back here.
    void reject() override { m_owner.OnCommand(IDCANCEL, BN_CLICKED); }

  private:
    CWnd& m_owner;
};

std::unique_ptr<CWnd> PlainObjectFor(ControlKind kind) {
    switch (kind) {
        case ControlKind::Static:
            return std::make_unique<CStatic>();
        case ControlKind::Edit:
            return std::make_unique<CEdit>();
        case ControlKind::ListBox:
            return std::make_unique<CListBox>();
        case ControlKind::ComboBox:
            return std::make_unique<CComboBox>();
        case ControlKind::UpDown:
            return std::make_unique<CSpinButtonCtrl>();
        case ControlKind::GroupBox:
        case ControlKind::PushButton:
        case ControlKind::RadioButton:
        case ControlKind::CheckBox:
            return std::make_unique<CButton>();
    }
    // The switch has no default label; a value outside the listed kinds gets a bare CWnd.
    return std::make_unique<CWnd>();
}

QLabel* MakeStatic(const ControlTemplate& control, QWidget* parent) {
    auto* label = new QLabel(parent);
    if ((control.style & SS_TYPEMASK) == SS_ICON) {
        // An icon static takes the icon's own size.
        if (HICON icon = LoadIcon(control.resource))
            label->setPixmap(QPixmap::fromImage(icon->image));
        label->setAlignment(Qt::AlignCenter);
        if ((control.exStyle & WS_EX_DLGMODALFRAME) != 0) {
            label->setFrameStyle(QFrame::Panel | QFrame::Raised);
            label->setLineWidth(2);
        }
        return label;
    }
    // Qt would otherwise guess the format and could render a text that looks like markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromUtf8(control.text));
    label->setWordWrap(true);
    Qt::Alignment align = Qt::AlignLeft;
    if ((control.style & SS_TYPEMASK) == SS_CENTER) align = Qt::AlignHCenter;
    if ((control.style & SS_TYPEMASK) == SS_RIGHT) align = Qt::AlignRight;
    // The horizontal choice above replaces the whole value, so the vertical part has to be added
    // after it.
    align |= (control.style & SS_CENTERIMAGE) != 0 ? Qt::AlignVCenter : Qt::AlignTop;
    label->setAlignment(align);
    if ((control.style & WS_BORDER) != 0) {
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setLineWidth(1);
        label->setMargin(1);
    }
    return label;
}

}  // namespace

DialogUnits DialogUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogUnits units;
    // The text has 52 letters, so width / 26 is twice the average width, and adding 1 before
    // halving rounds it to the nearest pixel. A width of 338 gives 13, then 14 / 2 = 7 for an
    // average of 6.5.
    units.baseX = (width / 26 + 1) / 2;
    units.baseY = metrics.height();
    return units;
}

CDialog::CDialog(int nIDTemplate, CWnd* pParentWnd)
    : m_pTemplate(FindDialogTemplate(nIDTemplate)), m_pParentWndGiven(pParentWnd) {}

// Keeps only the address of dialogTemplate, so the template must live longer than the dialog; a
// temporary will not do.
CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* pParentWnd)
    : m_pTemplate(&dialogTemplate), m_pParentWndGiven(pParentWnd) {}

// The derived part is already destroyed here, so the OnDestroy that runs is this class's own. A
// derived dialog that needs its handler must be closed earlier.
CDialog::~CDialog() { DestroyWindow(); }

// Returns -1 without a template, otherwise the value given to EndDialog. The controls are created
// and filled before exec shows the window and waits in its own event loop until the dialog ends.
int CDialog::DoModal() {
    if (m_pTemplate == nullptr) return -1;
    CWnd* parentWnd = m_pParentWndGiven != nullptr ? m_pParentWndGiven : AfxGetMainWnd();
    auto* window =
        new DialogWindow(*this, parentWnd != nullptr ? parentWnd->GetSafeHwnd() : nullptr);
    window->setWindowTitle(QString::fromUtf8(m_pTemplate->caption));
    window->setModal(true);
    // The result for a window that closes without a call to EndDialog.
    m_nModalResult = IDCANCEL;
    CreateFromTemplate(window, parentWnd);
    window->exec();
    DestroyWindow();
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    // Ends the exec call in DoModal. When the dialog's window is not a QDialog, only the result is
    // recorded.
    if (auto* dialog = qobject_cast<QDialog*>(GetSafeHwnd())) dialog->done(nResult);
}

bool CDialog::UpdateData(bool bSaveAndValidate) {
    if (GetSafeHwnd() == nullptr) return false;
    // A scoped object, so it covers the whole exchange and ends on the normal and on the failed
    // return alike.
    const NotifyLockout lockout(*this);
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const DataExchangeFailed&) {
        // Members exchanged before the failure keep their new values; nothing is rolled back.
        return false;
    }
    return true;
}

// The first template control with the id wins, and ids that the template lacks are left to CWnd.
// The object returned changes once a page binds its own, so a pointer fetched before BindControl
// then refers to a detached object.
CWnd* CDialog::GetDlgItem(int nID) const {
    for (const auto& control : m_controls)
        if (control->tmpl->id == nID) return control->Object();
    return CWnd::GetDlgItem(nID);
}

QWidget* CDialog::GetControlWidget(int nID) const {
    for (const auto& control : m_controls)
        if (control->tmpl->id == nID) return control->widget.data();
    return nullptr;
}

std::vector<QWidget*> CDialog::GetControlWidgets() const {
    std::vector<QWidget*> widgets;
    for (const auto& control : m_controls) widgets.push_back(control->widget);
    return widgets;
}

// Collects the radio buttons from nIDFirst up to the next control with WS_GROUP. The first
// control's own WS_GROUP does not end the group, because the test starts with the control after
// it. For A (WS_GROUP), B, C, D (WS_GROUP) the result is A, B, C. Other kinds in between are
// skipped without ending it, and an unknown id gives an empty list.
std::vector<QWidget*> CDialog::GetRadioGroup(int nIDFirst) const {
    std::vector<QWidget*> group;
    bool inGroup = false;
    for (const auto& control : m_controls) {
        if (!inGroup) {
            inGroup = control->tmpl->id == nIDFirst;
        } else if ((control->tmpl->style & WS_GROUP) != 0) {
            break;
        }
        if (inGroup && control->tmpl->kind == ControlKind::RadioButton)
            group.push_back(control->widget);
    }
    return group;
}

bool CDialog::BindControl(int nID, CWnd& rControl) {
    for (auto& control : m_controls) {
        if (control->tmpl->id != nID) continue;
        // A control takes one page object at a time, and a destroyed widget takes none.
        if (control->bound || !control->widget) return false;
        control->plain->UnsubclassWindow();
        rControl.SubclassWindow(control->widget, nID, this);
        control->bound = &rControl;
        return true;
    }
    return false;
}

QRect CDialog::MapDialogRect(int x, int y, int cx, int cy) const {
    const int left = m_units.X(x);
    const int top = m_units.Y(y);
    // Converts the edges and not the size, so that neighbours meet without a gap from rounding. A
    // control at x 7 with width 50 ends at X(57), exactly where one placed at 57 begins.
    return QRect(left, top, m_units.X(x + cx) - left, m_units.Y(y + cy) - top);
}

QSize CDialog::GetTemplateSize() const {
    if (m_pTemplate == nullptr) return {};
    return {m_units.X(m_pTemplate->cx), m_units.Y(m_pTemplate->cy)};
}

// The controls already exist here, and this first exchange is also what binds the objects named in
// DDX_Control. An override that sets the focus itself returns false, so that CreateFromTemplate
// does not move it.
bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
    // A failed validation keeps the dialog open, with the focus on the control concerned.
    if (!UpdateData(true)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnShowWindow(bool, unsigned) {}

void CDialog::OnDestroy() {}

void CDialog::OnVScroll(unsigned, unsigned, CWnd*) {}

// The base class is asked first, so a command it handles does not reach the defaults for IDOK and
// IDCANCEL. Those react to BN_CLICKED only; the result tells whether anything handled the command.
bool CDialog::OnCommand(int nID, int nCode) {
    if (CWnd::OnCommand(nID, nCode)) return true;
    if (nCode != BN_CLICKED) return false;
    if (nID == IDOK) {
        OnOK();
        return true;
    }
    if (nID == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

// The order matters: UpdateData in OnInitDialog needs the attached window and the controls, and
// GetTemplateSize needs the dialog units that CreateControls works out.
void CDialog::CreateFromTemplate(QWidget* window, CWnd* pParentWnd) {
    EnsureMessageMap();
    AttachOwnedWindow(window, pParentWnd, m_pTemplate != nullptr ? m_pTemplate->id : 0);
    CreateControls(window);
    window->setFixedSize(GetTemplateSize());
    if (OnInitDialog()) FocusFirstTabStop();
}

void CDialog::CreateControls(QWidget* window) {
    // The template's face ("MS Sans Serif" 8) stands for the desktop's
    // dialog font; the dialog units follow whatever font that is.
    m_units = DialogUnitsOf(window->font());
    m_controls.clear();
    if (m_pTemplate == nullptr) return;

    // Carries the current group from one radio button to the next. A new one starts at the first
    // radio button and at each one with WS_GROUP; the window owns them all.
    QButtonGroup* radioGroup = nullptr;
    for (const ControlTemplate& control : m_pTemplate->controls) {
        const QRect rect = MapDialogRect(control.x, control.y, control.cx, control.cy);
        const int id = control.id;
        const bool tabStop = (control.style & WS_TABSTOP) != 0;
        QWidget* widget = nullptr;
        // Each case must set widget, because the code after the switch uses it without a check.
        // The handlers capture id by value and have the dialog as context object, so their
        // connections end with it.
        switch (control.kind) {
            case ControlKind::Static: {
                QLabel* label = MakeStatic(control, window);
                widget = label;
                if ((control.style & SS_TYPEMASK) == SS_ICON) {
                    // The frame is counted on both sides: a 32 pixel icon with the 2 pixel dialog
                    // frame gives a 36 pixel label. The width and height in the template are not
                    // used.
                    const int frame = 2 * label->frameWidth();
                    const QSize icon = label->pixmap().size();
                    label->setGeometry(rect.left(), rect.top(), icon.width() + frame,
                                       icon.height() + frame);
                } else {
                    label->setGeometry(rect);
                }
                break;
            }
            case ControlKind::GroupBox: {
                auto* group = new GroupBoxWidget(QString::fromUtf8(control.text), window);
                group->setGeometry(rect);
                widget = group;
                break;
            }
            case ControlKind::PushButton: {
                auto* button = new QPushButton(QString::fromUtf8(control.text), window);
                button->setGeometry(rect);
                button->setDefault((control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
                QObject::connect(button, &QPushButton::clicked, this,
                                 [this, id] { OnCommand(id, BN_CLICKED); });
                widget = button;
                break;
            }
            case ControlKind::RadioButton: {
                auto* radio = new QRadioButton(QString::fromUtf8(control.text), window);
                radio->setGeometry(rect);
                if (radioGroup == nullptr || (control.style & WS_GROUP) != 0) {
                    radioGroup = new QButtonGroup(window);
                }
                radioGroup->addButton(radio);
                QObject::connect(radio, &QRadioButton::clicked, this,
                                 [this, id] { OnCommand(id, BN_CLICKED); });
                widget = radio;
                break;
            }
            case ControlKind::CheckBox: {
                auto* check = new QCheckBox(QString::fromUtf8(control.text), window);
                check->setGeometry(rect);
                QObject::connect(check, &QCheckBox::clicked, this,
                                 [this, id] { OnCommand(id, BN_CLICKED); });
                widget = check;
                break;
            }
            case ControlKind::Edit: {
                auto* edit = new EditWidget(control.style, window);
                edit->setGeometry(rect);
                // textChanged comes after the change, so both handlers already read the new text.
                QObject::connect(edit, &QLineEdit::textChanged, this, [this, id] {
                    OnCommand(id, EN_UPDATE);
                    OnCommand(id, EN_CHANGE);
                });
                widget = edit;
                break;
            }
            case ControlKind::ListBox: {
                auto* list = new QListWidget(window);
                list->setGeometry(rect);
                list->setSelectionMode((control.style & LBS_MULTIPLESEL) != 0
                                           ? QAbstractItemView::MultiSelection
                                           : QAbstractItemView::SingleSelection);
                list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                list->setVerticalScrollBarPolicy((control.style & WS_VSCROLL) != 0
                                                     ? Qt::ScrollBarAsNeeded
                                                     : Qt::ScrollBarAlwaysOff);
                list->setUniformItemSizes(true);
                if ((control.style & WS_BORDER) == 0) list->setFrameShape(QFrame::NoFrame);
                if ((control.style & LBS_NOTIFY) != 0) {
                    QObject::connect(list, &QListWidget::itemSelectionChanged, this,
                                     [this, id] { OnCommand(id, LBN_SELCHANGE); });
                }
                widget = list;
                break;
            }
            case ControlKind::ComboBox: {
                // The template's height is that of the dropped list; the
                // closed box is as high as the style makes it.
                auto* combo = new QComboBox(window);
                const int itemHeight = std::max(combo->fontMetrics().height(), 1);
                // A 100 pixel rectangle with 16 pixel rows gives 100 / 16 - 1 = 5 entries. The
                // limits keep the division away from zero and leave at least one entry visible.
                combo->setMaxVisibleItems(std::max(rect.height() / itemHeight - 1, 1));
                combo->setGeometry(rect.left(), rect.top(), rect.width(),
                                   combo->sizeHint().height());
                // activated is sent only for the user's choice, also when the same entry is chosen
                // again; setting the index from code does not send it.
                QObject::connect(combo, &QComboBox::activated, this,
                                 [this, id] { OnCommand(id, CBN_SELCHANGE); });
                widget = combo;
                break;
            }
            case ControlKind::UpDown: {
                auto* spin = new UpDownWidget(control.style, window);
                spin->setGeometry(rect);
                spin->SetNotify([this, spin](unsigned nSBCode, int nPos) {
                    NotifyVScroll(spin, nSBCode, nPos);
                });
                // The buddy is the control just before this one in the template. That is still the
                // last entry, because the arrows are added to m_controls only at the end of this
                // round. Both must have their geometry by now, since SetBuddy may move the arrows
                // and narrow the buddy.
                if ((control.style & UDS_AUTOBUDDY) != 0 && !m_controls.empty())
                    spin->SetBuddy(m_controls.back()->widget);
                widget = spin;
                break;
            }
        }
        const bool takesFocus = control.kind != ControlKind::Static &&
                                control.kind != ControlKind::GroupBox &&
                                control.kind != ControlKind::UpDown;
        // Replaces Qt's default policies. The code that sets the tab order and the first focus
        // reads these values back: NoFocus stays out of the order, and StrongFocus marks a tab
        // stop.
        widget->setFocusPolicy(!takesFocus ? Qt::NoFocus
                               : tabStop   ? Qt::StrongFocus
                                           : Qt::ClickFocus);
        widget->setEnabled((control.style & WS_DISABLED) == 0);
        widget->setVisible((control.style & WS_VISIBLE) != 0);
        // Controls inside a group box are its siblings and not its children, so it goes to the
        // bottom of the stack, where it neither covers them nor takes their mouse clicks.
        if (control.kind == ControlKind::GroupBox) widget->lower();

        auto entry = std::make_unique<Control>();
        entry->tmpl = &control;
        entry->widget = widget;
        entry->plain = PlainObjectFor(control.kind);
        // From here on GetDlgItem has an object for the control, even if the page never binds one.
        entry->plain->SubclassWindow(widget, id, this);
        m_controls.push_back(std::move(entry));
    }

    // The tab order is the template order.
    QWidget* previous = nullptr;
    for (const auto& control : m_controls) {
        if (control->widget->focusPolicy() == Qt::NoFocus) continue;
        if (previous != nullptr) QWidget::setTabOrder(previous, control->widget);
        previous = control->widget;
    }
}

void CDialog::NotifyVScroll(QWidget* control, unsigned nSBCode, int nPos) {
    for (const auto& entry : m_controls) {
        if (entry->widget == control) {
            // The handler gets the page's own object when one is bound. A negative position wraps
            // in the cast, so a handler has to convert nPos back to int to see -1 again.
            OnVScroll(nSBCode, static_cast<unsigned>(nPos), entry->Object());
            return;
        }
    }
}

void CDialog::FocusFirstTabStop() {
    for (const auto& control : m_controls) {
        QWidget* widget = control->widget;
        // isHidden tells only whether the control itself was hidden. isVisible would be false for
        // every control here, because DoModal shows the window later.
        if (widget != nullptr && widget->focusPolicy() == Qt::StrongFocus && widget->isEnabled() &&
            !widget->isHidden()) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Reached from DoModal and again from the destructor, so it has to cope with a dialog that has no
// window.
void CDialog::DestroyWindow() {
    if (GetSafeHwnd() == nullptr) {
        m_controls.clear();
        return;
    }
    // Runs first, while the controls and their objects can still be used.
    OnDestroy();
    // Bound objects belong to the page and can outlive the window. Once detached, they can be
    // bound again by DDX_Control when the dialog is next created; one that is already destroyed
    // reads as null and is skipped.
    for (auto& control : m_controls)
        if (control->bound) control->bound->UnsubclassWindow();
    m_controls.clear();
    DestroyOwnedWindow();
}

}  // namespace folvex
