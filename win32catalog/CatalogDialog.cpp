/*
 * Runs the catalog's main window: a search field with filters, a list of hits, a list of drives
 * and the buttons that start jobs. User input arrives through DialogProc and OnMessage, is sorted
 * by OnCommand and OnNotify, and ends in calls to the model, which reports back through Changed;
 * that in turn redraws the hits, the drives or the job controls. Work for the window's thread
 * travels as heap-allocated functions in kTask messages, which are run and freed by OnMessage or
 * dropped when the window goes. The model is made in OnInitDialog and released in WM_DESTROY,
 * after the map that refers to it.
 */
#include "win32catalog/CatalogDialog.h"

#include <algorithm>
#include <functional>

#include "platform/win32/WinText.h"
#include "win32app/DialogSeam.h"
#include "win32catalog/MapWindow.h"
#include "win32catalog/resource.h"

namespace folvex::win32 {

namespace {

// SetTimer with the same id restarts the running timer instead of adding one, so a burst of typing
// leads to one search after the last change.
constexpr UINT_PTR kDebounceTimer = 1;

std::wstring W(const std::string& text) { return Utf8ToWide(text); }

std::string TextOf(HWND window) {
    // The length excludes the terminator, so the buffer gets one character more for GetWindowTextW
    // to write it, and the later resize cuts it off. An empty window gives an empty string.
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    ::GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return WideToUtf8(text);
}

void SetText(HWND window, const std::string& text) { ::SetWindowTextW(window, W(text).c_str()); }

void FillCombo(HWND combo, const std::vector<std::string>& texts) {
    for (const std::string& text : texts)
        ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(text).c_str()));
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

int ComboChoice(HWND combo) {
    // CB_GETCURSEL answers -1 when nothing is chosen; that counts as index 0, the entry FillCombo
    // selects at the start and, in the drive filter, the one for all drives.
    return std::max(0, static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0)));
}

void AddColumn(HWND list, int index, const char* title, int width, bool right = false) {
    // pszText is a pointer to writable text, so the title needs a buffer of its own that lives
    // until SendMessageW returns.
    std::wstring text = W(title);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.fmt = right ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.cx = width;
    column.pszText = text.data();
    ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&column));
}

void SetCell(HWND list, int row, int column, const std::string& text) {
    std::wstring wide = W(text);
    LVITEMW item{};
    // LVM_SETITEMTEXTW takes the row from wParam and only the column from the item, so iItem stays
    // unset here.
    item.iSubItem = column;
    item.pszText = wide.data();
    ::SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
}

int SelectedRow(HWND list) {
    // The search starts at -1, before the first row, so row 0 is found too. With no selection the
    // answer is -1, which callers test as a negative row.
    return static_cast<int>(
        ::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void SelectRow(HWND list, int row) {
    LVITEMW item{};
    // Only the bits in stateMask are touched. Focus moves with the selection, so that the arrow
    // keys go on from this row.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
}

bool PutOnClipboard(HWND owner, const std::string& text) {
    const std::wstring wide = W(text);
    // CF_UNICODETEXT must end with a null character, so the terminator is counted and copied:
    // three characters take (3 + 1) * 2 = 8 bytes.
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    // This fails while another window holds the clipboard open; nothing has been emptied or
    // allocated by then, so the old content stays.
    if (!::OpenClipboard(owner)) return false;
    ::EmptyClipboard();
    // SetClipboardData expects movable memory, which is why the block has to be locked to get an
    // address for the copy.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool put = false;
    if (memory != nullptr) {
        if (void* target = ::GlobalLock(memory)) {
            std::copy_n(reinterpret_cast<const char*>(wide.c_str()), bytes,
                        static_cast<char*>(target));
            ::GlobalUnlock(memory);
            // Once this succeeds the system owns the block, and it must be neither freed nor
            // written to again.
            put = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        }
        // Still ours when the lock or the handover failed, so it is released here to prevent a
        // leak.
        if (!put) ::GlobalFree(memory);
    }
    ::CloseClipboard();
    return put;
}

}  // namespace

// Neither the window nor the model exists yet; Create makes the window, and OnInitDialog makes the
// model while that call is running.
CatalogDialog::CatalogDialog(Options options) : m_options(std::move(options)) {}

CatalogDialog::~CatalogDialog() {
    // DestroyWindow sends WM_DESTROY before it returns, so the map, the model and waiting tasks
    // are released while this object is still whole. It works only on the thread that created the
    // window.
    if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
    m_model.reset();
}

HWND CatalogDialog::Create() {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    m_keys = ::LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_CATALOG_KEYS));
    // WM_INITDIALOG is handled inside this call, so on return m_hWnd is already set and the lists
    // are filled. The pointer to this object travels as the creation parameter, since DialogProc
    // is static.
    m_hWnd = ::CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_CATALOG), nullptr, DialogProc,
                                  reinterpret_cast<LPARAM>(this));
    m_bCreated = true;
    if (m_hWnd != nullptr && m_options.bVisible) ::ShowWindow(m_hWnd, SW_SHOW);
    return m_hWnd;
}

void CatalogDialog::RunMessageLoop() {
    MSG message;
    // WM_DESTROY sets m_hWnd to null, and testing it first ends the loop without waiting for
    // another message. GetMessageW returns 0 for WM_QUIT and -1 for an error; both end the loop
    // too.
    while (m_hWnd != nullptr && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (TranslateKeys(message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

bool CatalogDialog::TranslateKeys(MSG& message) {
    if (m_hWnd == nullptr) return false;
    // The map's window has keys of its own; a key with no focus anywhere
    // is the active window's, this one's.
    if (message.hwnd != nullptr && message.hwnd != m_hWnd && !::IsChild(m_hWnd, message.hwnd))
        return false;
    // The accelerators come before IsDialogMessageW, which would otherwise use up keys for moving
    // the focus, for Enter or for Escape. A true answer means the message has been handled and
    // must not be dispatched again.
    if (m_keys != nullptr && ::TranslateAcceleratorW(m_hWnd, m_keys, &message)) return true;
    return ::IsDialogMessageW(m_hWnd, &message) != FALSE;
}

INT_PTR CALLBACK CatalogDialog::DialogProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // lParam carries the object only in this message. It is stored in the window so that later
        // messages can find it, and m_hWnd is set before OnInitDialog because that method looks up
        // controls through it.
        auto* self = reinterpret_cast<CatalogDialog*>(lParam);
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->m_hWnd = window;
        self->OnInitDialog();
        return FALSE;  // the focus is set
    }
    auto* self = reinterpret_cast<CatalogDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
    // Some messages arrive before WM_INITDIALOG, when no object is stored yet; they get the
    // default handling.
    if (self == nullptr) return FALSE;
    return self->OnMessage(message, wParam, lParam);
}

INT_PTR CatalogDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_NOTIFY: {
            // A dialog procedure's return value only says whether the message was handled. The
            // result for the control goes through DWLP_MSGRESULT, and TRUE makes the dialog pass
            // it on.
            const LRESULT result = OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
            ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
            return TRUE;
        }
        case WM_TIMER:
            // A timer repeats until it is killed, which SearchNow does first, so each burst of
            // typing gives a single search.
            if (wParam == kDebounceTimer) SearchNow();
            return TRUE;
        case kTask: {
            // The message owns the function; taking it into a unique_ptr before the call frees it
            // once, even when the call throws.
            std::unique_ptr<std::function<void()>> task(
                reinterpret_cast<std::function<void()>*>(lParam));
            (*task)();
            return TRUE;
        }
        case WM_SIZE:
            OnSize();
            return TRUE;
        case WM_GETMINMAXINFO: {
            // The window can't be made smaller than it was when created, so the layout in OnSize
            // only ever has to spread the controls out.
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize.x = m_minimumWindow.cx;
            info->ptMinTrackSize.y = m_minimumWindow.cy;
            return TRUE;
        }
        // Handled here because the default handling of a dialog turns WM_CLOSE into IDCANCEL, and
        // that command belongs to Escape, which must not close the window.
        case WM_CLOSE:
            // A drive being added is stopped: its transaction is not
            // committed, the catalog stays as it was.
            if (m_model) m_model->StopJob();
            ::DestroyWindow(m_hWnd);
            return TRUE;
        case WM_DESTROY:
            ::KillTimer(m_hWnd, kDebounceTimer);
            // The map goes first: it was built with a reference to the model and must not outlive
            // it.
            m_map.reset();
            // The model waits for its threads; what they posted meanwhile
            // is dropped with the window.
            m_model.reset();
            // This has to follow the model's end, when its threads can post no more, and precede
            // clearing m_hWnd, because a null handle would make PeekMessageW look at the messages
            // of the thread's other windows too.
            DropTasks();
            if (m_icon != nullptr) ::DestroyIcon(m_icon);
            m_icon = nullptr;
            m_hWnd = nullptr;
            return TRUE;
        default:
            return FALSE;
    }
}

void CatalogDialog::DropTasks() {
    MSG message;
    // The tasks are deleted without being run, as they may refer to the model that is gone. Only
    // kTask messages are taken; others stay in the queue.
    while (::PeekMessageW(&message, m_hWnd, kTask, kTask, PM_REMOVE))
        delete reinterpret_cast<std::function<void()>*>(message.lParam);
}

void CatalogDialog::OnInitDialog() {
    HWND window = m_hWnd;
    // Captures the window's handle rather than this object, so that a worker thread touches no
    // member of the dialog. The function moves to the heap because a message can carry only a
    // pointer.
    auto post = [window](std::function<void()> task) {
        auto* posted = new std::function<void()>(std::move(task));
        // A failed post means no one will receive the pointer, so it is freed here; after a
        // successful post the receiver frees it.
        if (!::PostMessageW(window, kTask, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
    };
    // The model must exist before the lists are filled and selected, since their notifications
    // lead to ShowJob, which asks it for the job's state.
    m_model = std::make_unique<CatalogWindowModel>(m_options.db, post,
                                                   [this](unsigned what) { Changed(what); });
    SetText(m_hWnd, "Folvex Catalog - " + m_model->CatalogName());
    m_icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr),
                                             MAKEINTRESOURCEW(IDI_CATALOG_APP), IMAGE_ICON, 0, 0,
                                             LR_DEFAULTSIZE));
    if (m_icon != nullptr) {
        ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
        ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    }
    ::SendMessageW(Item(IDC_SEARCH), EM_SETCUEBANNER, TRUE,
                   reinterpret_cast<LPARAM>(L"A part of a name, or a pattern as *.jpg"));
    FillCombo(Item(IDC_SIZE_FILTER), SizeFilterTexts());
    FillCombo(Item(IDC_DATE_FILTER), DateFilterTexts());
    FillCombo(Item(IDC_TYPE_FILTER), TypeFilterTexts());

    HWND hits = Item(IDC_HITS);
    ::SendMessageW(hits, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
    AddColumn(hits, 0, "Name", 170);
    AddColumn(hits, 1, "Drive", 80);
    AddColumn(hits, 2, "Folder", 250);
    AddColumn(hits, 3, "Size", 60, true);
    AddColumn(hits, 4, "Date", 110);
    HWND drives = Item(IDC_DRIVES);
    ::SendMessageW(drives, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    AddColumn(drives, 0, "Label", 120);
    AddColumn(drives, 1, "Size", 190);
    AddColumn(drives, 2, "Last scan", 110);
    AddColumn(drives, 3, "Now", 230);

    // Every control keeps its distance to the edges it is tied to.
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The reference for OnSize: growth is measured from this client size, and the window's outer
    // size next to it becomes the smallest allowed.
    m_initialClient = {client.right, client.bottom};
    RECT frame;
    ::GetWindowRect(m_hWnd, &frame);
    m_minimumWindow = {frame.right - frame.left, frame.bottom - frame.top};
    struct Tie {
        int id;
        bool moveX, moveY, growX, growY;
    };
    // Moving shifts both edges of a control, growing only the right or bottom one. Only the hits
    // grow in height; what lies below them moves down by the same amount, so the two never
    // overlap.
    const Tie ties[] = {
        {IDC_SEARCH, false, false, true, false},
        {IDC_HITS, false, false, true, true},
        {IDC_DRIVES_LABEL, false, true, false, false},
        {IDC_DRIVES, false, true, true, false},
        {IDC_ADD_DRIVE, false, true, false, false},
        {IDC_UPDATE_DRIVE, false, true, false, false},
        {IDC_REMOVE_DRIVE, false, true, false, false},
        {IDC_EXPORT_LIST, false, true, false, false},
        {IDC_EXPORT_HTML, false, true, false, false},
        {IDC_SHOW_MAP, false, true, false, false},
        {IDC_COUNT, false, true, true, false},
        {IDC_JOB_TEXT, true, true, false, false},
        {IDC_PROGRESS, true, true, false, false},
        {IDC_STOP, true, true, false, false},
    };
    for (const Tie& tie : ties) {
        RECT rect;
        ::GetWindowRect(Item(tie.id), &rect);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        // Rectangles are kept in client coordinates, as DeferWindowPos needs them for child
        // windows. They stay unchanged after this, since OnSize starts from them each time.
        m_anchors.push_back({tie.id, rect, tie.moveX, tie.moveY, tie.growX, tie.growY});
    }
    ShowHits();
    ShowDrives();
    ShowJob();
    ::SetFocus(Item(IDC_SEARCH));
}

void CatalogDialog::OnSize() {
    // WM_SIZE can come before OnInitDialog has recorded the controls; there is nothing to lay out
    // then.
    if (m_anchors.empty()) return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // Worked out from the first size, not the last one, so repeated resizing adds up no drift. If
    // the client width goes from 700 to 800, dx is 100: a growing control from 10 to 690 ends at
    // 790, and a moving one from 600 to 690 lies from 700 to 790. A minimized window gives 0
    // instead of a negative shift.
    const LONG dx = std::max<LONG>(0, client.right - m_initialClient.cx);
    const LONG dy = std::max<LONG>(0, client.bottom - m_initialClient.cy);
    HDWP moves = ::BeginDeferWindowPos(static_cast<int>(m_anchors.size()));
    for (const Anchor& anchor : m_anchors) {
        RECT rect = anchor.rect;
        if (anchor.moveX) ::OffsetRect(&rect, dx, 0);
        if (anchor.moveY) ::OffsetRect(&rect, 0, dy);
        if (anchor.growX) rect.right += dx;
        if (anchor.growY) rect.bottom += dy;
        // DeferWindowPos may return a different handle, so the newest is kept. After a null the
        // batch is lost: the remaining controls are skipped and EndDeferWindowPos is not called.
        if (moves != nullptr)
            moves = ::DeferWindowPos(moves, Item(anchor.id), nullptr, rect.left, rect.top,
                                     rect.right - rect.left, rect.bottom - rect.top,
                                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (moves != nullptr) ::EndDeferWindowPos(moves);
}

void CatalogDialog::OnCommand(int id, int code) {
    switch (id) {
        case IDC_SEARCH:
            if (code == EN_CHANGE) {
                // The model gets the text at once and only the search waits, so Enter or a filter
                // change during the delay already searches for the new text.
                m_model->SetText(TextOf(Item(IDC_SEARCH)));
                ::SetTimer(m_hWnd, kDebounceTimer, kDebounceMilliseconds, nullptr);
                m_bSearchPending = true;
            }
            break;
        case IDC_SIZE_FILTER:
        case IDC_DATE_FILTER:
        case IDC_TYPE_FILTER:
        case IDC_DRIVE_FILTER:
            if (code == CBN_SELCHANGE) FiltersChanged();
            break;
        case IDOK: {
            // Enter: in the search field the search at once, in the hits the
            // folder of the hit.
            HWND focus = ::GetFocus();
            // IsDialogMessageW turns Enter into IDOK, so the control with the focus decides what
            // the key means.
            if (focus == Item(IDC_HITS)) {
                OpenCurrentHit();
            } else if (focus == Item(IDC_SEARCH)) {
                SearchNow();
            } else if (focus == Item(IDC_DRIVES)) {
                UpdateDrive();
            }
            break;
        }
        case IDCANCEL:
            EscapePressed();
            break;
        case IDM_FIND:
            ::SetFocus(Item(IDC_SEARCH));
            ::SendMessageW(Item(IDC_SEARCH), EM_SETSEL, 0, -1);
            break;
        case IDM_COPY_PATH:
            CopyPath();
            break;
        case IDM_OPEN_FOLDER:
            OpenCurrentHit();
            break;
        case IDC_ADD_DRIVE:
            AddDrive();
            break;
        case IDC_UPDATE_DRIVE:
            UpdateDrive();
            break;
        case IDC_REMOVE_DRIVE:
            RemoveDrive();
            break;
        case IDC_EXPORT_LIST:
            ExportHits(CatalogExportKind::list);
            break;
        case IDC_EXPORT_HTML:
            ExportHits(CatalogExportKind::html);
            break;
        case IDC_STOP:
            m_model->StopJob();
            break;
        case IDC_SHOW_MAP:
            ShowMapWindow();
            break;
        default:
            break;
    }
}

LRESULT CatalogDialog::OnNotify(const NMHDR& header) {
    if (header.idFrom == IDC_HITS) {
        switch (header.code) {
            case LVN_GETDISPINFOW: {
                auto& info =
                    const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header));
                const auto row = static_cast<std::size_t>(info.item.iItem);
                // A negative row turns into a huge number by the cast and is refused by the same
                // comparison as a row past the end of the hits.
                if (!(info.item.mask & LVIF_TEXT) || row >= m_model->Hits().size()) return 0;
                m_cell = W(CatalogWindowModel::CellText(
                    m_model->Hits()[row], static_cast<CatalogColumn>(info.item.iSubItem)));
                if (info.item.cchTextMax > 0) {
                    // One place is kept for the terminator: with cchTextMax 5, "photo.jpg" is cut
                    // to "phot" and the null goes to index 4.
                    const std::size_t room = static_cast<std::size_t>(info.item.cchTextMax) - 1;
                    const std::size_t length = std::min(room, m_cell.size());
                    std::copy_n(m_cell.c_str(), length, info.item.pszText);
                    info.item.pszText[length] = L'\0';
                }
                return 0;
            }
            case LVN_COLUMNCLICK: {
                const auto& list = reinterpret_cast<const NMLISTVIEW&>(header);
                m_model->SortBy(static_cast<CatalogColumn>(list.iSubItem));
                return 0;
            }
            case NM_DBLCLK:
                OpenCurrentHit();
                return 0;
            case LVN_KEYDOWN: {
                const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
                // The high bit of GetKeyState tells that Ctrl is held down; the low bit is only
                // the toggle state.
                if (key.wVKey == 'C' && (::GetKeyState(VK_CONTROL) & 0x8000)) CopyPath();
                return 0;
            }
            default:
                return 0;
        }
    }
    if (header.idFrom == IDC_DRIVES) {
        if (header.code == LVN_ITEMCHANGED) {
            ShowJob();
            // The map follows the selected drive only while its window exists. With no drive
            // selected it keeps what it shows.
            if (m_map && m_map->Window() != nullptr && SelectedDrive() != 0)
                m_model->ShowMap(SelectedDrive());
        }
        if (header.code == LVN_KEYDOWN &&
            reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == VK_DELETE)
            RemoveDrive();
    }
    return 0;
}

void CatalogDialog::Changed(unsigned what) {
    if (what & CatalogWindowModel::hits) ShowHits();
    if (what & CatalogWindowModel::drives) ShowDrives();
    // A change of the drives can change the selected drive too, and the buttons depend on that as
    // well as on the job.
    if (what & (CatalogWindowModel::job | CatalogWindowModel::drives)) ShowJob();
    if ((what & CatalogWindowModel::map) && m_map) m_map->MapChanged();
    SetText(Item(IDC_COUNT), m_model->CountText());
    // A failed job's message comes after the task that told of it has
    // ended, so that the model is not asked again from inside it.
    const CatalogJobState& job = m_model->Job();
    if ((what & CatalogWindowModel::job) && !job.running && job.failed && !job.stopped) {
        // The text is copied into the task, as the job's state may have changed by the time the
        // message is handled. A stopped job shows no message, even if it counts as failed.
        auto* later = new std::function<void()>([text = job.text] { AppMessageBox(text); });
        if (!::PostMessageW(m_hWnd, kTask, 0, reinterpret_cast<LPARAM>(later))) delete later;
    }
}

void CatalogDialog::ShowHits() {
    HWND list = Item(IDC_HITS);
    const int rows = static_cast<int>(m_model->Hits().size());
    // Rows only added keep the selection and the scroll.
    ::SendMessageW(list, LVM_SETITEMCOUNT, static_cast<WPARAM>(rows),
                   m_model->HitsAppended() ? LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL : 0);
    if (!m_model->HitsAppended()) ::InvalidateRect(list, nullptr, FALSE);
    // Only when nothing is selected, so hits that arrive later don't move the user's choice back
    // to the top.
    if (rows > 0 && SelectedRow(list) < 0) SelectRow(list, 0);
    HWND columns = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
    const auto sorted = m_model->SortColumn();
    for (int column = 0; column < kCatalogColumns; ++column) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        ::SendMessageW(columns, HDM_GETITEMW, static_cast<WPARAM>(column),
                       reinterpret_cast<LPARAM>(&item));
        // The format is read first and only the arrow bits are cleared, which keeps others such as
        // the right alignment of the size column. With no sort column, no header gets an arrow.
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (sorted && static_cast<int>(*sorted) == column)
            item.fmt |= m_model->SortAscending() ? HDF_SORTUP : HDF_SORTDOWN;
        ::SendMessageW(columns, HDM_SETITEMW, static_cast<WPARAM>(column),
                       reinterpret_cast<LPARAM>(&item));
    }
    SetText(Item(IDC_COUNT), m_model->CountText());
}

void CatalogDialog::ShowDrives() {
    HWND list = Item(IDC_DRIVES);
    // Read before the rows are deleted, because the selection is lost with them.
    const std::int64_t selected = SelectedDrive();
    ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    int row = 0;
    int selectRow = 0;
    for (const CatalogDriveRow& drive : m_model->Drives()) {
        std::wstring label = W(drive.record.label);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = row;
        item.pszText = label.data();
        // The drive's id travels with its row, and SelectedDrive reads it back from there; the row
        // number alone would change meaning when drives are added or removed.
        item.lParam = static_cast<LPARAM>(drive.record.id);
        ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        SetCell(list, row, 1, CatalogWindowModel::DriveSizeText(drive.record));
        SetCell(list, row, 2, CatalogWindowModel::DateText(drive.record.scanned));
        SetCell(list, row, 3, drive.online ? "Online at " + drive.rootNow : "Not connected");
        // If the selected drive is no longer there, selectRow stays 0 and the first row is
        // selected instead.
        if (drive.record.id == selected) selectRow = row;
        ++row;
    }
    if (row > 0) SelectRow(list, selectRow);

    // The drive filter: every drive, then each by its label.
    m_bShowingFilters = true;
    HWND combo = Item(IDC_DRIVE_FILTER);
    const int chosenIndex = ComboChoice(combo);
    // The chosen drive is remembered by its id, since resetting the combo discards both the
    // entries and their data. Index 0 stands for no particular drive and gives 0.
    const LRESULT chosen =
        chosenIndex > 0 ? ::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(chosenIndex), 0)
                        : 0;
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"All drives"));
    int at = 0;
    bool found = chosen == 0;
    for (const CatalogDriveRow& drive : m_model->Drives()) {
        const auto index = ::SendMessageW(combo, CB_ADDSTRING, 0,
                                          reinterpret_cast<LPARAM>(W(drive.record.label).c_str()));
        ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index),
                       static_cast<LPARAM>(drive.record.id));
        if (drive.record.id == chosen) {
            at = static_cast<int>(index);
            found = true;
        }
    }
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    m_bShowingFilters = false;
    // The drive filtered by has gone: with id 7 chosen and no row with 7 left, the combo falls
    // back to "All drives" and the search is run again without that filter. The flag must be
    // cleared before this call, or FiltersChanged would return at once.
    if (!found) FiltersChanged();
}

void CatalogDialog::ShowJob() {
    const CatalogJobState& job = m_model->Job();
    SetText(Item(IDC_JOB_TEXT), job.text);
    HWND progress = Item(IDC_PROGRESS);
    const LONG_PTR style = ::GetWindowLongPtrW(progress, GWL_STYLE);
    // A known percentage needs the plain bar, an unknown one the running marquee. PBM_SETMARQUEE
    // works only with the style set, so the style is removed last and added first.
    if (job.percent) {
        if (style & PBS_MARQUEE) {
            ::SendMessageW(progress, PBM_SETMARQUEE, FALSE, 0);
            ::SetWindowLongPtrW(progress, GWL_STYLE, style & ~PBS_MARQUEE);
        }
        ::SendMessageW(progress, PBM_SETRANGE32, 0, 100);
        ::SendMessageW(progress, PBM_SETPOS, static_cast<WPARAM>(*job.percent), 0);
    } else if (job.running) {
        ::SetWindowLongPtrW(progress, GWL_STYLE, style | PBS_MARQUEE);
        ::SendMessageW(progress, PBM_SETMARQUEE, TRUE, 50);
    }
    ::ShowWindow(progress, job.running ? SW_SHOWNA : SW_HIDE);
    // A Stop that goes with the focus hands it to the search field.
    if (!job.stopShown && ::GetFocus() == Item(IDC_STOP)) ::SetFocus(Item(IDC_SEARCH));
    ::ShowWindow(Item(IDC_STOP), job.stopShown ? SW_SHOWNA : SW_HIDE);
    ::EnableWindow(Item(IDC_STOP), job.stopEnabled);
    // Disabling a button doesn't block Enter or Delete in the drive list, so the methods behind
    // them test for a running job again.
    const bool idle = !job.running;
    const bool drive = SelectedDrive() != 0;
    ::EnableWindow(Item(IDC_ADD_DRIVE), idle);
    ::EnableWindow(Item(IDC_UPDATE_DRIVE), idle && drive);
    ::EnableWindow(Item(IDC_REMOVE_DRIVE), idle && drive);
    ::EnableWindow(Item(IDC_SHOW_MAP), drive);
    ::EnableWindow(Item(IDC_EXPORT_LIST), idle);
    ::EnableWindow(Item(IDC_EXPORT_HTML), idle);
}

void CatalogDialog::FiltersChanged() {
    if (m_bShowingFilters) return;
    CatalogFilters filters;
    // The combo's index becomes the enum's value, index 2 the value 2, so the order of the filter
    // texts must match the order of the enums.
    filters.size = static_cast<CatalogSizeFilter>(ComboChoice(Item(IDC_SIZE_FILTER)));
    filters.date = static_cast<CatalogDateFilter>(ComboChoice(Item(IDC_DATE_FILTER)));
    filters.type = static_cast<CatalogTypeFilter>(ComboChoice(Item(IDC_TYPE_FILTER)));
    // The size is a file's: with folders it does not apply.
    ::EnableWindow(Item(IDC_SIZE_FILTER), filters.type != CatalogTypeFilter::folders);
    HWND combo = Item(IDC_DRIVE_FILTER);
    const int drive = ComboChoice(combo);
    // Index 0 leaves the drive of the new filters at its initial value, which means all drives.
    if (drive > 0)
        filters.drive = static_cast<std::int64_t>(
            ::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(drive), 0));
    m_model->SetFilters(filters);
    SearchNow();
}

void CatalogDialog::SearchNow() {
    ::KillTimer(m_hWnd, kDebounceTimer);
    m_bSearchPending = false;
    m_model->Search();
}

void CatalogDialog::EscapePressed() {
    // One press does one thing: the first stops a running search and keeps the text, and only
    // another press clears the field.
    if (m_model->Searching()) {
        m_model->StopSearch();
    } else if (::GetWindowTextLengthW(Item(IDC_SEARCH)) > 0) {
        ::SetWindowTextW(Item(IDC_SEARCH), L"");
        ::SetFocus(Item(IDC_SEARCH));
    }
}

int CatalogDialog::CurrentHit() const { return SelectedRow(Item(IDC_HITS)); }

std::int64_t CatalogDialog::SelectedDrive() const {
    HWND list = Item(IDC_DRIVES);
    const int row = SelectedRow(list);
    // Zero stands for "no drive selected" throughout this class, so a drive's id must not be 0.
    if (row < 0) return 0;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return static_cast<std::int64_t>(item.lParam);
}

void CatalogDialog::AddDrive() {
    if (m_model->JobRunning()) return;
    FolderRequest request;
    request.owner = m_hWnd;
    request.title = "Choose the drive or folder to add to the catalog";
    request.flags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    // False when the user cancels; the catalog is left alone then.
    if (!Seam().BrowseFolder(request)) return;
    m_model->AddDrive(request.path);
}

void CatalogDialog::UpdateDrive() {
    const std::int64_t drive = SelectedDrive();
    if (drive == 0 || m_model->JobRunning()) return;
    const CatalogDriveRow* row = m_model->DriveById(drive);
    // An update has to read the drive again, so one that isn't connected is asked for instead of
    // starting a job.
    if (row != nullptr && !row->online) {
        AppMessageBox("Insert the drive \"" + row->record.label + "\" to update it.",
                      MB_OK | MB_ICONINFORMATION);
        return;
    }
    m_model->UpdateDrive(drive);
}

void CatalogDialog::RemoveDrive() {
    const CatalogDriveRow* row = m_model->DriveById(SelectedDrive());
    if (row == nullptr || m_model->JobRunning()) return;
    const std::string question =
        "Remove the drive \"" + row->record.label + "\" and everything the catalog knows of it?";
    // Anything but Yes, closing the box included, leaves the drive in the catalog.
    if (AppMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    m_model->RemoveDrive(row->record.id);
}

void CatalogDialog::ExportHits(CatalogExportKind kind) {
    if (m_model->JobRunning()) return;
    if (m_model->Hits().empty()) {
        AppMessageBox("Search first: the hits of the search are exported.",
                      MB_OK | MB_ICONINFORMATION);
        return;
    }
    const bool html = kind == CatalogExportKind::html;
    SaveAsRequest request;
    request.owner = m_hWnd;
    request.title = html ? "Export the hits as an HTML page" : "Export the hits as a list file";
    // The suggested name goes in through fileName, and the path the user chose comes back in the
    // same field.
    request.fileName = html ? "Catalog search.html" : "Catalog search_List.txt";
    request.defaultExt = html ? "html" : "txt";
    request.filter =
        html ? "HTML pages (*.html;*.htm)|*.html;*.htm||" : "Text Files (*.txt)|*.txt||";
    request.flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!Seam().SaveAs(request)) return;
    m_model->ExportHits(request.fileName, kind);
}

void CatalogDialog::OpenCurrentHit() {
    const int row = CurrentHit();
    if (row < 0) return;
    const CatalogOpenAnswer answer = m_model->OpenHit(static_cast<std::size_t>(row));
    // The model decides: either there is a folder to open or a message that tells why not. An
    // empty message means nothing is shown.
    if (answer.open) {
        if (!Seam().ShellOpen(answer.folder))
            AppMessageBox("No program opens the folder " + answer.folder + ".");
        return;
    }
    if (!answer.message.empty()) AppMessageBox(answer.message, MB_OK | MB_ICONINFORMATION);
}

void CatalogDialog::ShowMapWindow() {
    const std::int64_t drive = SelectedDrive();
    if (drive == 0) return;
    // Made at the first use and kept until WM_DESTROY, so later calls show the same map with
    // another drive.
    if (!m_map) m_map = std::make_unique<MapWindow>(*m_model);
    m_model->ShowMap(drive);
    m_map->Show(m_hWnd, reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
}

void CatalogDialog::CopyPath() {
    const int row = CurrentHit();
    if (row < 0) return;
    const std::string path = m_model->PathOf(static_cast<std::size_t>(row));
    // The count line serves as the confirmation until the next change writes the count again. If
    // the clipboard can't be filled, the line stays as it was.
    if (PutOnClipboard(m_hWnd, path)) SetText(Item(IDC_COUNT), "Path copied: " + path);
}

}  // namespace folvex::win32
