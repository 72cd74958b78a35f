// The "Issued" page: the register of issued licences as a table, filtered by
// a text and a window of expiration, with "Renew..." (which appends renewed
// entries to the licence window) and "Verify a file...", and the field that
// names a team's register.
#pragma once

#include "pages/IssuedTableModel.h"
#include "pages/SaveRecorder.h"
#include "ui/PropertyPage.h"

#include <QFutureWatcher>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CIssuedFilterModel;
class CPellamBasic;
class IDialogs;
class IRegistry;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The day the page judges expirations on.
using TodayFunction = std::function<std::chrono::sys_days()>;

class CIssuedPage : public CPropertyPage {
    Q_OBJECT
public:
    // `basicPage` takes the renewed entries; `locate` says where the register
    // is; `today` gives the day (the local day when empty).
    CIssuedPage(IDialogs& dialogs, IRegistry& registry, CPellamBasic& basicPage,
        RegisterLocator locate, TodayFunction today = {});
    ~CIssuedPage() override;

    // Reads the register again, away from the window's thread; the table,
    // the tab's caption and the status line follow when it is done.
    void Refresh();

    // Whether a reading of the register is under way.
    bool IsReading() const { return m_reading; }

signals:
    // Renewed entries were appended to the licence window.
    void renewalsAppended();
    // A reading of the register ended and the page shows it.
    void registerRead();

protected:
    void CreateControls() override;
    bool OnSetActive() override;

private:
    struct ReadOutcome;

    QGridLayout* CreateRegisterAndFilter();
    void CreateTable();
    QHBoxLayout* CreateStatusAndButtons();
    void OnRead();
    void OnRenew();
    void OnVerify();
    void OnUseRegister();
    void OnShowChanged(int index);
    void ShowCounts();
    void SetStatus(const QString& text);
    std::vector<std::int64_t> SelectedIds() const;

    IDialogs& m_dialogs;
    IRegistry& m_registry;
    CPellamBasic& m_basicPage;
    RegisterLocator m_locate;
    TodayFunction m_today;

    CIssuedTableModel* m_model;
    CIssuedFilterModel* m_filter;
    QFutureWatcher<std::shared_ptr<ReadOutcome>> m_reader;
    bool m_reading = false;
    bool m_readAgain = false;
    // What the status line says of the last reading.
    QString m_readStatus;
    // What the last command of the page says, until the tab is shown again.
    QString m_note;
    std::string m_storedAddress;

    QLineEdit* m_registerEdit = nullptr;
    QPushButton* m_useButton = nullptr;
    QLineEdit* m_filterEdit = nullptr;
    QComboBox* m_showCombo = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_renewButton = nullptr;
    QPushButton* m_verifyButton = nullptr;
    QPushButton* m_refreshButton = nullptr;
};
