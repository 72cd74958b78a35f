// The "Basic" page: the main fields of a licence entry, the licence type, the
// licence window and the commands "Make License", "Save", "Clear" and "Quit".
// It owns the licence builder, so the window text lives as long as the page.
#pragma once

#include "license/Finding.h"
#include "license/LicenseBuilder.h"
#include "license/LicenseFields.h"
#include "pages/SaveRecorder.h"
#include "pages/WindowEntries.h"
#include "register/IssuedRecord.h"
#include "ui/PropertyPage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CPellamAdvanced;
class CServerInfo;
class CSortedComboBox;
class IDialogs;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class CPellamBasic : public CPropertyPage {
    Q_OBJECT
public:
    // `vendorName` goes into every entry; "unknown" stands in for an empty one.
    CPellamBasic(IDialogs& dialogs, std::string vendorName);
    ~CPellamBasic() override;

    // The pages whose members complete each entry. Called once, before the
    // page is first shown.
    void SetOtherPages(CPellamAdvanced* advancedPage, CServerInfo* optionalPage);

    // Opens the window on the licence file at `path`: "License File" holds
    // the path, and the licence window the file's text as it stands, saved,
    // with the checker's findings on it in the findings line. A missing file
    // leaves the window empty. One that cannot be read leaves "License File"
    // empty as well and says why in that line and, once the event loop runs,
    // in a message box.
    void OpenLicenseFile(std::string path);

    // From now on, Save records the entries it writes in the register that
    // `locate` names (without a locator nothing is recorded).
    void SetRegisterLocator(RegisterLocator locate);

    // Appends to the licence window one entry for each of `records`: every
    // field as issued but the expiration, which becomes `expiration` (none:
    // permanent), each composed by the builder and linked to the record it
    // renews, so that Save records the link. All or none: refused, with the
    // reason, when the builder would refuse an entry, or when a floating
    // entry's server is not the one the licence window's entries share.
    Result<void> AppendRenewals(
        const std::vector<IssuedRecord>& records, const std::optional<std::string>& expiration);

signals:
    // A Save wrote the licence file.
    void licenseSaved();

protected:
    void CreateControls() override;
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
    void OnShowWindow(bool shown) override;
    bool OnQueryClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGridLayout* CreateTopRows();
    QGroupBox* CreateTypeGroup();
    QHBoxLayout* CreateTypeRadios();
    void CreateLicenseWindow();
    void ApplyEnablingRules();
    void OnMakeLicense();
    void OnSaveLicenses();
    void OnClearWindow();
    void OnQuit();
    void OnPermanent();
    void OnDemo();
    void OnFloating();
    void OnNodeLocked();
    void OnRunAnywhere();
    void OnExpirationKillFocus();
    void ShowType();
    void ShowWindowText();
    void RememberHostIds();
    void ShowEntryFindings(const LicenseFields& fields);
    std::vector<Finding> EntryFindings(const LicenseFields& fields);
    void SetFindings(std::string text);
    void ShowFindings();

    IDialogs& m_dialogs;
    CLicenseBuilder m_builder;
    // The window's entries as Save records them, and the recording itself.
    CWindowEntries m_windowEntries;
    CSaveRecorder m_saveRecorder;
    std::string m_sharing;
    LicenseType m_type = kDemo;
    CPellamAdvanced* m_pAdvancedPage = nullptr;
    CServerInfo* m_pOptionalPage = nullptr;
    std::string m_expiration;
    std::string m_feature;
    std::string m_licenseFile;
    std::string m_hostId;
    int m_permanent = 0;
    std::string m_count;
    std::string m_serverHostId;
    std::string m_serverName;
    std::string m_vendorName;
    // What the findings line says: the checker's findings on the last entry
    // made, or on the file the window was opened on.
    std::string m_findings;

    // What the licence window shows: the builder's text up to this length, of
    // this generation. Lets an entry be appended instead of redrawing it all.
    bool m_windowFilled = false;
    std::uint64_t m_shownGeneration = 0;
    std::size_t m_shownLength = 0;

    QLineEdit* m_featureNameEdit = nullptr;
    QLabel* m_expirationDateLabel = nullptr;
    QLineEdit* m_expirationDateEdit = nullptr;
    QCheckBox* m_permanentCheck = nullptr;
    QGroupBox* m_typeGroup = nullptr;
    QRadioButton* m_typeRadios[4] = {}; // by type: Demo, Floating, Node Locked, Run Anywhere
    QLabel* m_countLabel = nullptr;
    QLineEdit* m_countEdit = nullptr;
    QLabel* m_serverNameLabel = nullptr;
    QLineEdit* m_serverNameEdit = nullptr;
    QLabel* m_serverHostIdLabel = nullptr;
    CSortedComboBox* m_serverHostIdCombo = nullptr;
    QLabel* m_hostIdLabel = nullptr;
    CSortedComboBox* m_hostIdCombo = nullptr;
    QLineEdit* m_licenseFileEdit = nullptr;
    QPlainTextEdit* m_licenseWindow = nullptr;
    QLabel* m_findingsLabel = nullptr;
};
