// The non-modal tabbed sheet.
#include "ui/PropertySheet.h"

#include "ui/PropertyPage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

CPropertySheet::CPropertySheet(const QString& caption, int selectPage)
    : QWidget(nullptr,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint)
    , m_tabBar(new QTabBar(this))
    , m_stack(new QStackedWidget(this))
    , m_selectPage(selectPage)
{
    // CustomizeWindowHint turns off the platform's default title-bar buttons, so only the hints
    // listed here apply: no minimise or maximise button.
    setWindowTitle(caption);
    m_tabBar->setObjectName(QStringLiteral("tabBar"));
    m_tabBar->setDrawBase(true);
    m_tabBar->setExpanding(false);
    m_tabBar->setUsesScrollButtons(false);
    m_stack->setObjectName(QStringLiteral("pageStack"));
    m_stack->setFrameShape(QFrame::StyledPanel);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(m_tabBar);
    layout->addWidget(m_stack);

    connect(m_tabBar, &QTabBar::currentChanged, this, &CPropertySheet::OnTabChanged);

    // Moving between tabs from the keyboard, wherever the focus is.
    const std::pair<QKeySequence, int> keys[] = {
        { QKeySequence(Qt::CTRL | Qt::Key_Tab), 1 },
        { QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1 },
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1 },
        { QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1 },
    };
    // Each key carries a step of 1 or -1 for OnNextTab. The shortcuts belong to the sheet, so they
    // fire wherever the focus is within its window.
    for (const auto& [key, step] : keys) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { OnNextTab(step); });
    }
}

CPropertySheet::~CPropertySheet()
{
    // Pages get OnDestroy here even when the window was never closed. m_destroyed keeps a page
    // from hearing it twice.
    DestroyPages();
    // The stack would delete the pages with itself; their owner does that.
    for (const QPointer<CPropertyPage>& page : m_pages) {
        if (page)
            page->setParent(nullptr);
    }
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    // A page's index in m_pages, its tab and its place in the stack match, because all three are
    // appended together.
    m_pages.push_back(page);
    // A screen reader names the page by its tab.
    if (page->accessibleName().isEmpty())
        page->setAccessibleName(page->Caption());
    m_stack->addWidget(page);
    // Adding the first tab makes it current and emits currentChanged. The flag stops OnTabChanged
    // from activating a page before Create.
    m_settingTab = true;
    m_tabBar->addTab(page->Caption());
    m_settingTab = false;
    connect(page, &CPropertyPage::captionChanged, this, [this, page] {
        // The page is found by pointer on each change rather than by a captured index.
        for (std::size_t i = 0; i < m_pages.size(); ++i) {
            if (m_pages[i] == page) {
                m_tabBar->setTabText(int(i), page->Caption());
                m_tabBar->setTabToolTip(int(i), page->CaptionTip());
            }
        }
    });
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    // Null if the page has been deleted elsewhere, which SetActivePage treats as no page.
    return m_pages[std::size_t(index)].data();
}

bool CPropertySheet::SetActivePage(int index)
{
    CPropertyPage* next = GetPage(index);
    if (!next)
        return false;
    // Reselecting the shown page runs no page steps; it only puts the tab bar back on it.
    if (index == m_active) {
        SetTabBarIndex(index);
        return true;
    }
    CPropertyPage* previous = GetActivePage();
    // A clicked tab may already show in the bar, so a refusal moves the bar back. Before the first
    // page is shown, previous is null and nothing is asked.
    if (previous && !previous->OnKillActive()) {
        SetTabBarIndex(m_active);
        return false;
    }
    // Read before the stack switches, because hiding the old page takes the focus away from it.
    const bool focusWasOnPrevious = previous && previous->isAncestorOf(QApplication::focusWidget());
    // Builds the controls only on the page's first activation; later calls return at once.
    next->Create();
    // If the new page refuses, the page just left gets OnSetActive again, which puts the members
    // it saved back into its controls; the stack never changed.
    if (!next->OnSetActive()) {
        if (previous)
            previous->OnSetActive();
        SetTabBarIndex(m_active);
        return false;
    }
    m_active = index;
    m_stack->setCurrentWidget(next);
    SetTabBarIndex(index);
    if (previous)
        previous->OnShowWindow(false);
    next->OnShowWindow(true);
    // The focus must not stay behind on a hidden page: it goes to the tabs,
    // where the user chose the page.
    if (focusWasOnPrevious)
        m_tabBar->setFocus(Qt::OtherFocusReason);
    return true;
}

bool CPropertySheet::Create()
{
    // m_active is set only by a successful SetActivePage, so a second Create returns at once.
    if (m_active >= 0)
        return true;
    // Falls back to page 0 when m_selectPage is refused or out of range; with 3 pages, a
    // selectPage of 5 gives page 0. With no pages both calls fail.
    if (!SetActivePage(m_selectPage) && !SetActivePage(0))
        return false;
    OnInitDialog();

    // The window keeps the size its first page needs; it cannot be resized.
    setFixedSize(sizeHint());
    // Uses the primary screen's available area, whichever screen the window is on.
    Centre();
    return true;
}

void CPropertySheet::Centre()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Once shown, the frame's size is known as well.
    QRect frame(QPoint(), frameGeometry().size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void CPropertySheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising.
    // Placing the window and setting the focus happen only on the first show from the program.
    if (m_shown || event->spontaneous())
        return;
    m_shown = true;
    Centre();
    // The window opens in the first field of its page rather than on the tabs.
    CPropertyPage* page = GetActivePage();
    if (!page)
        return;
    // Walks the focus chain from the page round to itself and takes the first enabled descendant,
    // visible within the page, that accepts Tab focus. A page with none leaves the focus where Qt
    // put it.
    for (QWidget* w = page->nextInFocusChain(); w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(page)
            && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void CPropertySheet::DestroyPages()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    for (const QPointer<CPropertyPage>& page : m_pages) {
        // Pages never shown have no controls and get no OnDestroy.
        if (page && page->HasWindow())
            page->OnDestroy();
    }
}

bool CPropertySheet::OnInitDialog()
{
    return true;
}

void CPropertySheet::closeEvent(QCloseEvent* event)
{
    if (!m_destroyed) {
        for (const QPointer<CPropertyPage>& page : m_pages) {
            // The first page that refuses stops the asking and keeps the window open. Once
            // DestroyPages has run, a close is always accepted.
            if (page && page->HasWindow() && !page->OnQueryClose()) {
                event->ignore();
                return;
            }
        }
        DestroyPages();
    }
    event->accept();
}

void CPropertySheet::OnTabChanged(int index)
{
    // Ignores changes the sheet makes to the bar itself; a user's choice of tab goes through
    // SetActivePage, which may move the bar back.
    if (m_settingTab)
        return;
    SetActivePage(index);
}

void CPropertySheet::OnNextTab(int step)
{
    const int count = GetPageCount();
    // Wraps round: with 3 pages, a step of -1 from 0 gives (0 - 1 + 3) % 3 = 2, and a step of 1
    // from 2 gives 0. Nothing happens before a page is active.
    if (count > 0 && m_active >= 0)
        SetActivePage((m_active + step + count) % count);
}

void CPropertySheet::SetTabBarIndex(int index)
{
    // An index of -1 leaves the bar alone. The flag keeps the resulting currentChanged from
    // re-entering SetActivePage.
    if (index < 0 || m_tabBar->currentIndex() == index)
        return;
    m_settingTab = true;
    m_tabBar->setCurrentIndex(index);
    m_settingTab = false;
}
