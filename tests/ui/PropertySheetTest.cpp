// The tabbed sheet and its pages: when controls are built, the order of the
// enter, leave, show and close steps, refusals, and the data exchange of
// edits and sorted drop-down lists.
#include "ui/PropertySheet.h"

#include "ui/DataExchange.h"
#include "ui/PropertyPage.h"
#include "ui/WindowTest.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A page with one edit that writes every step it is given into a log.
class CToyPage : public CPropertyPage {
public:
    // The log is held by reference, so it must outlive the page; each step is written as a word
    // and the page's name, such as "enter a".
    CToyPage(const char* name, Log& log)
        : CPropertyPage(QString::fromLatin1(name))
        , m_name(name)
        , m_log(log)
    {
    }

    // The page's side of the exchange with m_edit; the tests set and read it between tab clicks to
    // see which way the exchange ran.
    std::string m_value;
    // When set, OnKillActive answers no without calling the base, so the sheet must keep this page
    // shown.
    bool m_refuseLeave = false;
    bool m_refuseClose = false;
    // Stays null until the sheet first shows the page, so tests touch only the edits of pages
    // already shown.
    QLineEdit* m_edit = nullptr;

protected:
    // Logs "create" before any widget exists; the edit gets an object name such as "aEdit" from
    // the page's name.
    void CreateControls() override
    {
        m_log.push_back("create " + m_name);
        m_edit = new QLineEdit(this);
        m_edit->setObjectName(QString::fromStdString(m_name + "Edit"));
        (new QVBoxLayout(this))->addWidget(m_edit);
    }
    // The direction comes from the exchange object; the tests show leaving a page fills m_value
    // from the edit and entering fills the edit from m_value.
    void DoDataExchange(CDataExchange& dx) override { ExchangeText(dx, m_edit, m_value); }
    bool OnInitDialog() override
    {
        m_log.push_back("init " + m_name);
        return CPropertyPage::OnInitDialog();
    }
    bool OnSetActive() override
    {
        m_log.push_back("enter " + m_name);
        return CPropertyPage::OnSetActive();
    }
    bool OnKillActive() override
    {
        m_log.push_back("leave " + m_name);
        // The short circuit skips the base call when refusing, so a refusal logs only "leave".
        return !m_refuseLeave && CPropertyPage::OnKillActive();
    }
    void OnShowWindow(bool shown) override
    {
        m_log.push_back((shown ? "show " : "hide ") + m_name);
    }
    // Never calls the base: the answer is the flag alone.
    bool OnQueryClose() override
    {
        m_log.push_back("close? " + m_name);
        return !m_refuseClose;
    }
    void OnDestroy() override { m_log.push_back("destroy " + m_name); }

private:
    std::string m_name;
    Log& m_log;
};

class PropertySheetTest : public CWindowTest {
protected:
    // Pages are added before Create, so none of them is built until the sheet shows it.
    void SetUp() override
    {
        m_sheet = std::make_unique<CPropertySheet>(QStringLiteral("Sheet"));
        for (CToyPage* page : { m_pages[0].get(), m_pages[1].get(), m_pages[2].get() })
            m_sheet->AddPage(page);
    }
    // The sheet goes first, then the pages; the base check runs last so it sees what is still open
    // after both are gone.
    void TearDown() override
    {
        m_sheet.reset();
        for (auto& page : m_pages)
            page.reset();
        CWindowTest::TearDown();
    }

    void ClickTab(int index)
    {
        auto* tabs = Find<QTabBar>(m_sheet.get(), "tabBar");
        // Clicking the tab's centre goes through the tab bar as a user would, so a page's refusal
        // is tested on the real path.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }
    // Swapping hands back the log and empties it, so each expectation sees only the steps since
    // the last take.
    Log TakeLog()
    {
        Log taken;
        taken.swap(m_log);
        return taken;
    }

    // Declared before m_pages because members are built in declaration order and every page keeps
    // a reference to this log.
    Log m_log;
    std::unique_ptr<CToyPage> m_pages[3] = { std::make_unique<CToyPage>("a", m_log),
        std::make_unique<CToyPage>("b", m_log), std::make_unique<CToyPage>("c", m_log) };
    // Plain references into the pages; valid until TearDown resets the pointers.
    CToyPage& m_first = *m_pages[0];
    CToyPage& m_second = *m_pages[1];
    CToyPage& m_third = *m_pages[2];
    std::unique_ptr<CPropertySheet> m_sheet;
};

TEST_F(PropertySheetTest, BuildsAPageOnlyWhenItIsFirstShown)
{
    ASSERT_TRUE(m_sheet->Create());
    m_sheet->show();
    // Only the first page is built; b and c have no window yet.
    EXPECT_EQ(TakeLog(), (Log { "create a", "init a", "enter a", "show a" }));
    EXPECT_FALSE(m_second.HasWindow());
    EXPECT_FALSE(m_third.HasWindow());
    EXPECT_EQ(m_sheet->minimumSize(), m_sheet->maximumSize()) << "the window is not of fixed size";

    ClickTab(1);
    // The old page is left, and the new one built and entered, before either is hidden or shown,
    // so a refusal can still stop the switch.
    EXPECT_EQ(TakeLog(), (Log { "leave a", "create b", "init b", "enter b", "hide a", "show b" }));
    EXPECT_EQ(m_sheet->GetActiveIndex(), 1);

    // Coming back builds nothing again.
    ClickTab(0);
    EXPECT_EQ(TakeLog(), (Log { "leave b", "enter a", "hide b", "show a" }));
    m_sheet->close();
}

TEST_F(PropertySheetTest, LeavingTakesValuesOutAndComingBackPutsThemIn)
{
    m_sheet->Create();
    m_sheet->show();
    m_first.m_edit->setText(QStringLiteral("typed"));
    EXPECT_EQ(m_first.m_value, "");
    ClickTab(2);
    EXPECT_EQ(m_first.m_value, "typed");

    m_first.m_value = "changed meanwhile";
    ClickTab(0);
    EXPECT_EQ(m_first.m_edit->text(), QStringLiteral("changed meanwhile"));
    m_sheet->close();
}

TEST_F(PropertySheetTest, APageThatRefusesToBeLeftStaysShown)
{
    m_sheet->Create();
    m_sheet->show();
    m_first.m_refuseLeave = true;
    TakeLog();

    ClickTab(1);
    // After a refusal nothing further runs: b is not built, and both the tab bar and the page
    // stack stay on a.
    EXPECT_EQ(TakeLog(), (Log { "leave a" }));
    EXPECT_EQ(m_sheet->GetActiveIndex(), 0);
    EXPECT_EQ(Find<QTabBar>(m_sheet.get(), "tabBar")->currentIndex(), 0);
    EXPECT_EQ(Find<QStackedWidget>(m_sheet.get(), "pageStack")->currentWidget(), &m_first);
    EXPECT_FALSE(m_second.HasWindow());
    m_sheet->close();
}

TEST_F(PropertySheetTest, ControlTabMovesToTheNextPage)
{
    m_sheet->Create();
    m_sheet->show();
    m_sheet->activateWindow();
    // Keys reach the sheet only when its window is active, so the test waits for that before
    // pressing Ctrl+Tab.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_sheet.get()));
    QTest::keyClick(m_first.m_edit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(m_sheet->GetActiveIndex(), 1);
    QTest::keyClick(m_second.m_edit, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_sheet->GetActiveIndex(), 0);
    m_sheet->close();
}

TEST_F(PropertySheetTest, ClosingAsksTheBuiltPagesAndARefusalKeepsTheWindowOpen)
{
    m_sheet->Create();
    m_sheet->show();
    ClickTab(1);
    ClickTab(0);
    m_second.m_refuseClose = true;
    TakeLog();

    EXPECT_FALSE(m_sheet->close());
    EXPECT_TRUE(m_sheet->isVisible());
    // Only built pages are asked, in order; a agrees, b refuses, and no page is destroyed.
    EXPECT_EQ(TakeLog(), (Log { "close? a", "close? b" }));

    // The third page was never shown: it has nothing to be asked or told.
    m_second.m_refuseClose = false;
    EXPECT_TRUE(m_sheet->close());
    EXPECT_FALSE(m_sheet->isVisible());
    // When every built page agrees, each is asked again and then told of its end, in order.
    EXPECT_EQ(TakeLog(), (Log { "close? a", "close? b", "destroy a", "destroy b" }));

    // The end is told once, not again when the sheet is deleted.
    m_sheet.reset();
    EXPECT_EQ(TakeLog(), Log {});
}

struct ComboCase {
    const char* put;
    const char* shown;
    // Entries are kept in case-blind order: ALPHA1, alpha2, Any, beta. So "an" selects Any at
    // index 2, "a" selects ALPHA1 at 0, and "anyhost" matches no entry, so it stays as typed with
    // index -1.
    int index; // of the selected entry, -1 for none
};

class ComboExchangeTest : public CWindowTest, public ::testing::WithParamInterface<ComboCase> { };

TEST_P(ComboExchangeTest, PuttingInSelectsTheFirstEntryThatBeginsWithTheValue)
{
    CSortedComboBox combo;
    for (const char* entry : { "Any", "beta", "ALPHA1", "alpha2" })
        combo.AddSortedEntry(QString::fromLatin1(entry));

    std::string value = GetParam().put;
    CDataExchange put(false);
    ExchangeComboText(put, &combo, value);
    // A matched value shows the entry's own spelling: "Alpha2" puts in alpha2.
    EXPECT_EQ(combo.currentText(), QString::fromUtf8(GetParam().shown));
    EXPECT_EQ(combo.currentIndex(), GetParam().index);

    // Taking out reads what the field shows.
    CDataExchange take(true);
    ExchangeComboText(take, &combo, value);
    EXPECT_EQ(value, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Values, ComboExchangeTest,
    ::testing::Values(ComboCase { "an", "Any", 2 }, ComboCase { "ANY", "Any", 2 },
        ComboCase { "Any", "Any", 2 }, ComboCase { "a", "ALPHA1", 0 },
        ComboCase { "Alpha2", "alpha2", 1 }, ComboCase { "anyhost", "anyhost", -1 },
        ComboCase { "0x1234", "0x1234", -1 }, ComboCase { "", "", -1 }));

TEST_F(CWindowTest, SortedComboKeepsEntriesInOrderOnceEachAndLeavesTheTypedText)
{
    CSortedComboBox combo;
    combo.setEditText(QStringLiteral("typed"));
    // Each call returns the entry's index: Any 0, zeta 1, Beta 1 between them, then ANY 0 because
    // a case-blind duplicate keeps the existing entry, and alpha 0 ahead of Any.
    EXPECT_EQ(combo.AddSortedEntry(QStringLiteral("Any")), 0);
    EXPECT_EQ(combo.AddSortedEntry(QStringLiteral("zeta")), 1);
    EXPECT_EQ(combo.AddSortedEntry(QStringLiteral("Beta")), 1);
    EXPECT_EQ(combo.AddSortedEntry(QStringLiteral("ANY")), 0);
    EXPECT_EQ(combo.AddSortedEntry(QStringLiteral("alpha")), 0);

    QStringList entries;
    for (int i = 0; i < combo.count(); ++i)
        entries << combo.itemText(i);
    EXPECT_EQ(entries,
        (QStringList { QStringLiteral("alpha"), QStringLiteral("Any"), QStringLiteral("Beta"),
            QStringLiteral("zeta") }));
    // Adding entries leaves the typed text alone, and with no completer nothing is completed.
    EXPECT_EQ(combo.currentText(), QStringLiteral("typed"));
    EXPECT_TRUE(combo.isEditable());
    EXPECT_EQ(combo.completer(), nullptr);
}

TEST_F(CWindowTest, SortedComboTakesTypedTextAsTypedAndOffersItsEntriesInItsList)
{
    QWidget window;
    auto* combo = new CSortedComboBox(&window);
    (new QVBoxLayout(&window))->addWidget(combo);
    combo->AddSortedEntry(QStringLiteral("beta"));
    combo->AddSortedEntry(QStringLiteral("alpha"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    combo->setFocus();

    // Typing neither completes the text nor, with Enter, adds it to the list.
    QTest::keyClicks(combo, QStringLiteral("al"));
    // With no completer, "al" is not extended to alpha.
    EXPECT_EQ(combo->currentText(), QStringLiteral("al"));
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(combo->currentText(), QStringLiteral("al"));
    // Return does not insert the typed text, so the list still has two entries.
    EXPECT_EQ(combo->count(), 2);

    // The list drops down with the entries; choosing one shows it.
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->model()->rowCount(), 2);
    // Row 1 is beta, since alpha sorts first though it was added second.
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(combo->currentText(), QStringLiteral("beta"));
    EXPECT_FALSE(list->isVisible());
}

} // namespace
