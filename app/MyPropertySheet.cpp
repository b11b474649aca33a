#include "app/MyPropertySheet.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "controls/StatusLine.h"
#include "pages/PageHelp.h"
#include "pages/PageMake.h"
#include "pages/PageSet.h"
#include "platform/ModuleFolder.h"
#include "platform/ProgramFiles.h"
#include "platform/SystemVersion.h"
#include "platform/gui/DialogSeam.h"
#include "res/StringTable.h"

namespace folvex {

namespace {

// The relative luminance and contrast ratio of the accessibility guidelines.
double Luminance(const QColor& color) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// The program title under the pages: a copy in the face's shadow colour
// with a light one a pixel right and below, so it looks engraved into the
// window's face. Where the shadow colour is too close to the face to be read
// (a dark palette), the title takes the palette's text colour and the
// copy below it the darkest shade.
class CEngravedTitle : public QWidget {
  public:
    explicit CEngravedTitle(QWidget* parent) : QWidget(parent) {}

    void SetText(const QString& text) {
        m_text = text;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (m_text.isEmpty()) return;
        const QPalette& colors = palette();
        const QColor face = colors.color(QPalette::Window);
        QColor text = colors.color(QPalette::Dark);
        for (const QPalette::ColorRole role :
             {QPalette::Dark, QPalette::Shadow, QPalette::WindowText}) {
            text = colors.color(role);
            if (Contrast(text, face) >= 3.0) break;
        }
        const bool lightText = Luminance(text) > Luminance(face);
        const QColor highlight = colors.color(lightText ? QPalette::Shadow : QPalette::Light);
        QPainter painter(this);
        painter.setFont(font());
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        const QRect area = rect().adjusted(0, 0, -1, -1);
        painter.setClipRect(rect());
        painter.setPen(highlight);
        painter.drawText(area.translated(1, 1), flags, m_text);
        painter.setPen(text);
        painter.drawText(area, flags, m_text);
    }

  private:
    QString m_text;
};

namespace {

// F1 without Shift, Ctrl or Alt, whatever widget of the sheet has the focus.
class HelpKeyFilter : public QObject {
  public:
    explicit HelpKeyFilter(CMyPropertySheet& sheet) : m_sheet(sheet) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1) return false;
        if ((key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != &m_sheet) return false;
        m_sheet.OnHelp();
        return true;
    }

  private:
    CMyPropertySheet& m_sheet;
};

}  // namespace

CMyPropertySheet::CMyPropertySheet(std::string settingsPath, SystemVersionSource systemVersion,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_session(std::move(settingsPath), *this) {
    std::string title;
    if (!LoadString(IDS_TITLE, title)) title = "Folvex";
    // The caption bar shows the title.
    setWindowTitle(QString::fromStdString(title));
    setWindowIcon(QApplication::windowIcon());

    m_pPageMake = std::make_unique<CPageMake>(m_session);
    m_pPageSet = std::make_unique<CPageSet>(m_session.Data());
    if (!systemVersion) systemVersion = [](std::string& text) { return GetSystemVersion(text); };
    m_pPageAbout = std::make_unique<CPageAbout>(systemVersion);
    m_pPageHelp = std::make_unique<CPageHelp>();

    m_pTabs = new QTabWidget(this);
    m_pTabs->addTab(m_pPageMake.get(), QStringLiteral("Make"));
    m_pTabs->addTab(m_pPageSet.get(), QStringLiteral("Rules"));
    m_pTabs->addTab(m_pPageAbout.get(), QStringLiteral("About"));
    m_pTabs->addTab(m_pPageHelp.get(), QStringLiteral("Help"));

    // Exit, and the catalog window's button before it, at the right end of
    // the tab row, where the pages keep their layout; no default buttons,
    // no focus taken from the pages.
    auto* corner = new QWidget(m_pTabs);
    auto* cornerRow = new QHBoxLayout(corner);
    cornerRow->setContentsMargins(0, 0, 0, 0);
    m_pCatalogButton = new QPushButton(QStringLiteral("Catalog..."), corner);
    m_pCatalogButton->setObjectName("catalog");
    m_pCatalogButton->setToolTip(QStringLiteral("Find a file on any catalogued drive"));
    m_pExitButton = new QPushButton(QStringLiteral("Exit"), corner);
    m_pExitButton->setObjectName("exit");
    for (QPushButton* button : {m_pCatalogButton, m_pExitButton}) {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::ClickFocus);
        cornerRow->addWidget(button);
    }
    m_pTabs->setCornerWidget(corner, Qt::TopRightCorner);

    m_pStatusLine = new CStatusLine(this);
    m_pStatusLine->setObjectName("statusLine");
    m_pTitle = new CEngravedTitle(this);
    CreateTitleFont("Arial", 24, 700, true, false);
    SetTitleText(title);

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_pTabs, 1);
    column->addWidget(m_pStatusLine);
    column->addWidget(m_pTitle);
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_pTabs, &QTabWidget::currentChanged, this, &CMyPropertySheet::OnTabChanged);
    connect(m_pExitButton, &QPushButton::clicked, this, &CMyPropertySheet::OnExit);
    connect(m_pCatalogButton, &QPushButton::clicked, this, &CMyPropertySheet::OnCatalog);
    m_pPageMake->onEditRules = [this] { SetActivePage(pageSet); };
    m_pStatusLine->onStop = [this] { m_session.Stop(); };
    m_pStatusLine->onOpenList = [this] { m_session.OpenList(); };
    m_pStatusLine->onShowList = [this] { m_session.ShowListInFolder(); };

    m_pHelpKeyFilter = std::make_unique<HelpKeyFilter>(*this);
    qApp->installEventFilter(m_pHelpKeyFilter.get());
}

CMyPropertySheet::~CMyPropertySheet() {
    m_pHelpKeyFilter.reset();
    // The pages go before the tabs that show them; no page is left or
    // entered on the way.
    disconnect(m_pTabs, nullptr, this, nullptr);
}

void CMyPropertySheet::Wake() {
    // From the job's thread: a queued call to the session on this window's
    // thread, dropped with the window.
    QMetaObject::invokeMethod(
        this, [this] { m_session.TakeJobReports(); }, Qt::QueuedConnection);
}

void CMyPropertySheet::ShowBusy(bool bBusy) {
    if (bBusy) {
        m_pPageMake->StartAnimation();
        // Desktops that show no window icons still show the pointer.
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        QApplication::restoreOverrideCursor();
        m_pPageMake->StopAnimation();
    }
    EnableExit(!bBusy);
}

void CMyPropertySheet::ShowStatus(const StatusLineState& state) { m_pStatusLine->Show(state); }

void CMyPropertySheet::ShowMakePage(const MakeReply& reply) { m_pPageMake->ShowReply(reply); }

void CMyPropertySheet::ShowMessage(const std::string& text) { folvex::ShowMessage(this, text); }

namespace {

// A refusal that comes after the window has gone is dropped.
std::function<void()> WhileShown(QWidget* window, std::function<void()> refused) {
    return [shown = QPointer<QWidget>(window), refused = std::move(refused)] {
        if (shown && refused) refused();
    };
}

}  // namespace

bool CMyPropertySheet::OpenFile(const std::string& path, std::function<void()> refused) {
    return Seam().ShellOpenWatched(path, WhileShown(this, std::move(refused)));
}

bool CMyPropertySheet::ShowInFolder(const std::string& path, std::function<void()> refused) {
    return Seam().ShowInFileManagerWatched(path, WhileShown(this, std::move(refused)));
}

void CMyPropertySheet::SetTitleText(const std::string& title) {
    m_pTitle->SetText(QString::fromStdString(title));
}

void CMyPropertySheet::CreateTitleFont(const std::string& face, int height, int weight,
                                       bool bItalic, bool bUnderline) {
    QFont font;
    QStringList families{QString::fromStdString(face)};
    // Hosts without the face get one of its metric twins before anything
    // wider: the title is sized for it.
    if (face == "Arial")
        families << "Liberation Sans"
                 << "Arimo"
                 << "Nimbus Sans"
                 << "DejaVu Sans Condensed";
    font.setFamilies(families);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(bItalic);
    font.setUnderline(bUnderline);
    // The height is the cell height, ascent plus descent, as the desktop's
    // font request means it.
    int pixelSize = height;
    font.setPixelSize(pixelSize);
    while (pixelSize > 1 && QFontMetrics(font).height() > height) font.setPixelSize(--pixelSize);
    m_fontTitle = font;
    m_pTitle->setFont(font);
    m_pTitle->setMinimumHeight(QFontMetrics(font).height() + 2);
}

QRect CMyPropertySheet::GetTitleRect() const { return m_pTitle->geometry(); }

void CMyPropertySheet::EnableExit(bool bEnable) {
    m_bBusy = !bEnable;
    m_pExitButton->setEnabled(bEnable);
    if (bEnable && m_bQuitRequested && !m_bEnded) done(Rejected);
}

int CMyPropertySheet::GetPageCount() const { return m_pTabs->count(); }

QWidget* CMyPropertySheet::GetPage(int nPage) const { return m_pTabs->widget(nPage); }

bool CMyPropertySheet::SetActivePage(int nPage) {
    if (nPage < 0 || nPage >= GetPageCount()) return false;
    if (nPage == m_nActivePage) return true;
    if (m_nActivePage < 0) {
        // Not shown yet: the page is entered when the sheet shows.
        const QSignalBlocker block(m_pTabs);
        m_pTabs->setCurrentIndex(nPage);
        return true;
    }
    m_pTabs->setCurrentIndex(nPage);
    return m_nActivePage == nPage;
}

void CMyPropertySheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_nActivePage >= 0) return;
    EnterPage(m_pTabs->currentIndex());
    // The focus starts on the page's first control that Tab reaches, not
    // on the tabs.
    QWidget* page = m_pTabs->currentWidget();
    for (QWidget* next = page->nextInFocusChain(); next != page && next != nullptr;
         next = next->nextInFocusChain()) {
        if (!page->isAncestorOf(next)) continue;
        if ((next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && next->isEnabled() &&
            next->isVisibleTo(page)) {
            next->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

void CMyPropertySheet::OnTabChanged(int nIndex) {
    if (m_nActivePage < 0) return;
    if (!LeavePage(m_nActivePage)) {
        // The page keeps its tab, with its message and focus.
        const QSignalBlocker block(m_pTabs);
        m_pTabs->setCurrentIndex(m_nActivePage);
        return;
    }
    EnterPage(nIndex);
}

bool CMyPropertySheet::LeavePage(int nPage) {
    switch (nPage) {
        case pageMake:
            return m_pPageMake->OnKillActive();
        case pageSet:
            return m_pPageSet->OnKillActive();
        default:
            return true;
    }
}

void CMyPropertySheet::EnterPage(int nPage) {
    m_nActivePage = nPage;
    switch (nPage) {
        case pageMake:
            m_pPageMake->OnSetActive();
            break;
        case pageSet:
            m_pPageSet->OnSetActive();
            break;
        default:
            break;
    }
}

void CMyPropertySheet::OnHelp() { m_session.OpenManual(); }

void CMyPropertySheet::RequestQuit() {
    m_bQuitRequested = true;
    // While busy, the walk stops at its next folder and the sheet closes
    // when the job has ended (EnableExit).
    if (m_bBusy) m_session.Stop();
    if (!m_bBusy && !m_bEnded) done(Rejected);
}

void CMyPropertySheet::OnCatalog() {
    // FolvexCatalog lies beside this program, in the build folder as in bin/.
    const std::string program = ModuleFolder() + kCatalogProgram;
    if (!Seam().StartProgram(program))
        ShowMessage("The catalog window could not be started: " + program);
}

void CMyPropertySheet::OnExit() {
    if (!m_bBusy) done(Accepted);
}

void CMyPropertySheet::reject() {
    // Close stays offered while busy but does nothing.
    if (!m_bBusy) done(Rejected);
}

void CMyPropertySheet::done(int result) {
    // Every way of ending a run passes here once, while the window and the
    // pages still exist: a failed save is told over the window.
    if (!m_bEnded) {
        m_bEnded = true;
        m_session.End();
    }
    QDialog::done(result);
}

}  // namespace folvex
