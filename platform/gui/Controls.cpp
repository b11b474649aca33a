/*
 * Carries out the operations of a page's control objects on the Qt widgets they are attached to.
 * The widget holds the state: apart from CButton::Create, which makes one, the methods fetch it
 * through GetSafeHwnd, cast it to the type they need, and return an error or neutral value, or do
 * nothing, when the cast fails. An object is therefore of use only once it has a window. Entry
 * indexes are checked against the count before they reach Qt, and list and combo box changes run
 * with the widget's signals blocked, so they do not come back as selection notifications.
 */
#include "platform/gui/Controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <functional>

#include "platform/gui/ControlWidgets.h"

namespace folvex {

namespace {

// Looks at each entry at most once, starting after nStartAfter and wrapping round, so the start
// entry itself comes last. With count 4 and nStartAfter 2 the order is 3, 0, 1, 2. The textAt
// callback lets list boxes and combo boxes share the search.
int FindExact(int count, int nStartAfter, const std::function<QString(int)>& textAt,
              const QString& wanted) {
    if (count <= 0) return LB_ERR;
    // A start outside the list, -1 included, begins at the top. For the last entry first equals
    // count, which the modulo below turns into 0.
    const int first = (nStartAfter < 0 || nStartAfter >= count) ? 0 : nStartAfter + 1;
    for (int n = 0; n < count; ++n) {
        const int index = (first + n) % count;
        if (textAt(index).compare(wanted, Qt::CaseInsensitive) == 0) return index;
    }
    return LB_ERR;
}

}  // namespace

// Refuses when the parent has no window yet or when this object already has one, so a second call
// cannot replace the button.
bool CButton::Create(const std::string& caption, std::uint32_t style, const QRect& rect,
                     CWnd* pParentWnd, int nID) {
    if (pParentWnd == nullptr || pParentWnd->GetSafeHwnd() == nullptr || GetSafeHwnd() != nullptr)
        return false;
    auto* button = new QPushButton(ToQt(caption), pParentWnd->GetSafeHwnd());
    button->setGeometry(rect);
    // An auto-default button in a QDialog becomes the default when it gets the focus, and Enter
    // would then press it. Here the style alone decides.
    button->setAutoDefault(false);
    button->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    button->setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    button->setEnabled((style & WS_DISABLED) == 0);
    // Qt does not show a child added to an already visible window until it is told to, so the
    // state is set explicitly.
    button->setVisible((style & WS_VISIBLE) != 0);
    // The parent is also the connection's context object, so the connection ends with it and the
    // captured pointer is not used afterwards.
    QObject::connect(button, &QPushButton::clicked, pParentWnd,
                     [pParentWnd, nID] { pParentWnd->OnCommand(nID, BN_CLICKED); });
    AttachOwnedWindow(button, pParentWnd, nID);
    pParentWnd->AddChildControl(nID, this);
    return true;
}

int CButton::GetCheck() const {
    auto* button = qobject_cast<QAbstractButton*>(GetSafeHwnd());
    return button != nullptr && button->isChecked() ? 1 : 0;
}

void CButton::SetCheck(int nCheck) {
    if (auto* button = qobject_cast<QAbstractButton*>(GetSafeHwnd())) {
        const QSignalBlocker quiet(button);
        button->setChecked(nCheck != 0);
    }
}

void CEdit::SetReadOnly(bool bReadOnly) {
    // An EditWidget is also a QLineEdit, so this branch must come first. The class has no Q_OBJECT
    // macro, hence dynamic_cast and not qobject_cast.
    if (auto* edit = dynamic_cast<EditWidget*>(GetSafeHwnd())) {
        edit->SetReadOnlyLook(bReadOnly);
    } else if (auto* line = qobject_cast<QLineEdit*>(GetSafeHwnd())) {
        line->setReadOnly(bReadOnly);
    }
}

bool CEdit::IsReadOnly() const {
    auto* edit = qobject_cast<QLineEdit*>(GetSafeHwnd());
    return edit != nullptr && edit->isReadOnly();
}

void CEdit::SetSel(int nStartChar, int nEndChar, bool) {
    // The caret always ends in view here: the line edit keeps it there.
    auto* edit = qobject_cast<QLineEdit*>(GetSafeHwnd());
    if (edit == nullptr) return;
    // A start of -1 only drops the selection; the caret stays where it is.
    if (nStartChar == -1) {
        edit->deselect();
        return;
    }
    const int length = static_cast<int>(edit->text().size());
    const int start = std::clamp(nStartChar, 0, length);
    // With the text "hello", 0 and -1 give 0 to 5, a length of 5; 2 and 99 give 2 to 5, a length
    // of 3. Positions count the UTF-16 units of the Qt text, not bytes of a std::string.
    const int end = nEndChar < 0 ? length : std::clamp(nEndChar, 0, length);
    edit->setSelection(start, end - start);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    nStartChar = nEndChar = 0;
    auto* edit = qobject_cast<QLineEdit*>(GetSafeHwnd());
    if (edit == nullptr) return;
    // Both ends report the caret here, because selectionStart would return -1 without a selection.
    if (!edit->hasSelectedText()) {
        nStartChar = nEndChar = edit->cursorPosition();
        return;
    }
    nStartChar = edit->selectionStart();
    nEndChar = edit->selectionEnd();
}

// The text takes the place of the selection, or goes in at the caret when nothing is selected.
void CEdit::ReplaceSel(const std::string& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(GetSafeHwnd())) edit->insert(ToQt(text));
}

int CListBox::GetCount() const {
    auto* list = qobject_cast<QListWidget*>(GetSafeHwnd());
    return list != nullptr ? list->count() : LB_ERR;
}

int CListBox::GetCurSel() const {
    auto* list = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (list == nullptr) return LB_ERR;
    // Asks for the selected items and not for currentRow, because clearSelection in SetCurSel
    // leaves Qt's current row as it was.
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? LB_ERR : list->row(selected.first());
}

int CListBox::SetCurSel(int nSelect) {
    auto* list = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (list == nullptr) return LB_ERR;
    // Holds back itemSelectionChanged, which a dialog turns into LBN_SELCHANGE. The selection
    // model is a separate object and still updates the view.
    const QSignalBlocker quiet(list);
    if (nSelect < 0 || nSelect >= list->count()) {
        list->clearSelection();
        return LB_ERR;
    }
    list->setCurrentRow(nSelect, QItemSelectionModel::ClearAndSelect);
    list->scrollToItem(list->item(nSelect));
    return nSelect;
}

int CListBox::GetSelCount() const {
    auto* list = qobject_cast<QListWidget*>(GetSafeHwnd());
    return list != nullptr ? static_cast<int>(list->selectedItems().size()) : LB_ERR;
}

int CListBox::GetSel(int nIndex) const {
    auto* list = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (list == nullptr || nIndex < 0 || nIndex >= list->count()) return LB_ERR;
    return list->item(nIndex)->isSelected() ? 1 : 0;
}

int CListBox::SetSel(int nIndex, bool bSelect) {
    auto* list = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (list == nullptr) return LB_ERR;
    const QSignalBlocker quiet(list);
    // An index of -1 addresses the whole list and succeeds on an empty one too.
    if (nIndex == -1) {
        for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(bSelect);
        return 0;
    }
    if (nIndex < 0 || nIndex >= list->count()) return LB_ERR;
    list->item(nIndex)->setSelected(bSelect);
    return 0;
}

int CListBox::AddString(const std::string& text) {
    auto* list = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (list == nullptr) return LB_ERR;
    const QSignalBlocker quiet(list);
    list->addItem(ToQt(text));
    return list->count() - 1;
}

int CListBox::DeleteString(int nIndex) {
    auto* list = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (list == nullptr || nIndex < 0 || nIndex >= list->count()) return LB_ERR;
    const QSignalBlocker quiet(list);
    // takeItem hands the ownership of the entry to the caller, so it has to be deleted here.
    delete list->takeItem(nIndex);
    return list->count();
}

void CListBox::ResetContent() {
    if (auto* list = qobject_cast<QListWidget*>(GetSafeHwnd())) {
        const QSignalBlocker quiet(list);
        list->clear();
    }
}

// On failure text keeps its old value. On success the result is the length of the converted string
// in bytes.
int CListBox::GetText(int nIndex, std::string& text) const {
    auto* list = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (list == nullptr || nIndex < 0 || nIndex >= list->count()) return LB_ERR;
    text = FromQt(list->item(nIndex)->text());
    return static_cast<int>(text.size());
}

int CListBox::FindStringExact(int nStartAfter, const std::string& text) const {
    auto* list = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (list == nullptr) return LB_ERR;
    return FindExact(
        list->count(), nStartAfter, [list](int i) { return list->item(i)->text(); }, ToQt(text));
}

int CComboBox::GetCount() const {
    auto* combo = qobject_cast<QComboBox*>(GetSafeHwnd());
    return combo != nullptr ? combo->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
    auto* combo = qobject_cast<QComboBox*>(GetSafeHwnd());
    if (combo == nullptr || combo->currentIndex() < 0) return CB_ERR;
    return combo->currentIndex();
}

int CComboBox::SetCurSel(int nSelect) {
    auto* combo = qobject_cast<QComboBox*>(GetSafeHwnd());
    if (combo == nullptr) return CB_ERR;
    const QSignalBlocker quiet(combo);
    if (nSelect < 0 || nSelect >= combo->count()) {
        combo->setCurrentIndex(-1);
        return CB_ERR;
    }
    combo->setCurrentIndex(nSelect);
    return nSelect;
}

int CComboBox::AddString(const std::string& text) {
    auto* combo = qobject_cast<QComboBox*>(GetSafeHwnd());
    if (combo == nullptr) return CB_ERR;
    const QSignalBlocker quiet(combo);
    // Qt makes the first entry added to an empty combo box current, so the index from before is
    // put back; -1 stays -1.
    const int current = combo->currentIndex();
    combo->addItem(ToQt(text));
    // A drop-down list selects nothing of its own accord.
    combo->setCurrentIndex(current);
    return combo->count() - 1;
}

int CComboBox::DeleteString(int nIndex) {
    auto* combo = qobject_cast<QComboBox*>(GetSafeHwnd());
    if (combo == nullptr || nIndex < 0 || nIndex >= combo->count()) return CB_ERR;
    const QSignalBlocker quiet(combo);
    const int current = combo->currentIndex();
    combo->removeItem(nIndex);
    // Entries behind the removed one slide down by one. With entry 3 current, deleting 1 makes it
    // 2, deleting 3 leaves none selected instead of the neighbour Qt would pick, and deleting 5
    // changes nothing.
    combo->setCurrentIndex(current == nIndex ? -1 : (current > nIndex ? current - 1 : current));
    return combo->count();
}

void CComboBox::ResetContent() {
    if (auto* combo = qobject_cast<QComboBox*>(GetSafeHwnd())) {
        const QSignalBlocker quiet(combo);
        combo->clear();
    }
}

int CComboBox::GetLBText(int nIndex, std::string& text) const {
    auto* combo = qobject_cast<QComboBox*>(GetSafeHwnd());
    if (combo == nullptr || nIndex < 0 || nIndex >= combo->count()) return CB_ERR;
    text = FromQt(combo->itemText(nIndex));
    return static_cast<int>(text.size());
}

int CComboBox::FindStringExact(int nStartAfter, const std::string& text) const {
    auto* combo = qobject_cast<QComboBox*>(GetSafeHwnd());
    if (combo == nullptr) return CB_ERR;
    return FindExact(
        combo->count(), nStartAfter, [combo](int i) { return combo->itemText(i); }, ToQt(text));
}

// UpDownWidget has no Q_OBJECT macro either, so the methods of this class find it with
// dynamic_cast.
void CSpinButtonCtrl::SetRange(int nLower, int nUpper) {
    if (auto* spin = dynamic_cast<UpDownWidget*>(GetSafeHwnd())) spin->SetRange(nLower, nUpper);
}

void CSpinButtonCtrl::GetRange(int& nLower, int& nUpper) const {
    // Set first, so that the caller reads 0 and 0 and not stale values when there is no up-down
    // widget.
    nLower = nUpper = 0;
    if (auto* spin = dynamic_cast<UpDownWidget*>(GetSafeHwnd())) {
        nLower = spin->Lower();
        nUpper = spin->Upper();
    }
}

// The old position is read before it is overwritten. A result of 0 can also mean that there is no
// widget, so it does not tell success from failure.
int CSpinButtonCtrl::SetPos(int nPos) {
    auto* spin = dynamic_cast<UpDownWidget*>(GetSafeHwnd());
    if (spin == nullptr) return 0;
    const int previous = spin->Pos();
    spin->SetPos(nPos);
    return previous;
}

int CSpinButtonCtrl::GetPos() const {
    auto* spin = dynamic_cast<UpDownWidget*>(GetSafeHwnd());
    return spin != nullptr ? spin->Pos() : 0;
}

QWidget* CSpinButtonCtrl::GetBuddy() const {
    auto* spin = dynamic_cast<UpDownWidget*>(GetSafeHwnd());
    return spin != nullptr ? spin->Buddy() : nullptr;
}

}  // namespace folvex
