// The "Optional" page: TCP port and SPX address of the licence server and the
// path of the vendor daemon, with "Browse..." for the path and a "Save" button
// that stores the three values. It also shows the vendor name, read-only.
#pragma once

#include "form/StoredForm.h"
#include "io/Result.h"
#include "ui/PropertyPage.h"

#include <string>

class IDialogs;
class IRegistry;
class QLabel;
class QLineEdit;
class QPushButton;

class CServerInfo : public CPropertyPage {
    Q_OBJECT
public:
    // The stored values are loaded at once, so that entries made before the
    // tab is opened use them.
    CServerInfo(IDialogs& dialogs, IRegistry& registry, std::string vendorName);

    // Writes the non-empty members to the settings store; fails with the
    // reason when a value could not be stored.
    Result<void> SaveSettings();

    // Sets the status line; nothing empties it.
    void SetStatus(const char* text);

    // The form's values, read by the Basic page for every entry.
    std::string m_port;
    std::string m_spxAddress;
    std::string m_daemonPath;

protected:
    void CreateControls() override;
    void DoDataExchange(CDataExchange& dx) override;
    bool OnSetActive() override;
    bool OnKillActive() override;

private:
    void OnBrowse();
    void OnSave();

    IDialogs& m_dialogs;
    IRegistry& m_registry;
    // The values as last loaded or saved: a field that held text then and is
    // empty now was emptied by the user.
    OptionalSettings m_storedValues;
    std::string m_vendorName;
    QLineEdit* m_portEdit = nullptr;
    QLineEdit* m_spxAddressEdit = nullptr;
    QLineEdit* m_vendorNameEdit = nullptr;
    QLineEdit* m_daemonPathEdit = nullptr;
    QPushButton* m_browseButton = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_saveButton = nullptr;
};
