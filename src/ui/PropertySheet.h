// A non-modal tabbed sheet: a row of tabs over a stack of pages, without the
// OK, Cancel, Apply and Help buttons of a modal sheet. It creates a page's
// controls when the page is first shown, lets the page it leaves refuse, and
// asks every page before the window closes.
#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

class CPropertyPage;
class QStackedWidget;
class QTabBar;

class CPropertySheet : public QWidget {
    Q_OBJECT
public:
    // `selectPage` is the index of the page shown when the window opens.
    explicit CPropertySheet(const QString& caption, int selectPage = 0);
    ~CPropertySheet() override;

    // Adds a page after the others. The sheet does not own it: a page still
    // alive when the sheet goes is handed back without a parent.
    void AddPage(CPropertyPage* page);

    int GetPageCount() const { return int(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const { return m_active; }
    CPropertyPage* GetActivePage() const { return GetPage(m_active); }

    // Leaves the active page and shows page `index`. False, with nothing
    // changed, when the active page refuses to be left or the new page refuses
    // to be shown.
    bool SetActivePage(int index);

    // Creates the window: shows the first page, fixes the size to fit it and
    // places the window in the middle of the screen. Does not show it; when it
    // is first shown, the first field of the page has the focus.
    bool Create();

    // Tells every page that has controls that the window goes away. Runs once;
    // a close that the pages accepted runs it.
    void DestroyPages();

protected:
    // Right after Create has built the first page.
    virtual bool OnInitDialog();

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void OnTabChanged(int index);
    void OnNextTab(int step);
    void SetTabBarIndex(int index);
    void Centre();

    QTabBar* m_tabBar;
    QStackedWidget* m_stack;
    std::vector<QPointer<CPropertyPage>> m_pages; // owned elsewhere
    int m_selectPage;
    int m_active = -1;
    bool m_settingTab = false;
    bool m_destroyed = false;
    bool m_shown = false;
};
