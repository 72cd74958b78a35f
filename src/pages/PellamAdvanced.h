// The "Advanced" page: version, start date, licence sharing rule and vendor
// information. Its values are loaded from the settings store when the page is
// made and stored again by its "Save" button.
#pragma once

#include "form/StoredForm.h"
#include "io/Result.h"
#include "ui/PropertyPage.h"

#include <string>

class IRegistry;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CPellamAdvanced : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPellamAdvanced(IRegistry& registry);

    // Reads the stored values into the members; run once, from the constructor.
    void LoadSettings();

    // Writes the non-empty members to the settings store and removes the
    // values whose fields were emptied since the last load or save; fails
    // with the reason when the values could not be stored.
    Result<void> SaveSettings();

    // Moves the sharing rule between the radio buttons and the members.
    // true: controls into members; false: members into controls.
    void ExchangeSharing(bool fromControls);

    // Writes the sharing text of an entry into `text`: "DUP_GROUP=" and U, H,
    // UH or SITE, or the empty text for no sharing. Returns 0 without a text.
    int MakeSharingText(std::string* text) const;

    // Sets the status line; nothing empties it.
    void SetStatus(const char* text);

    // The form's values, read by the Basic page for every entry.
    std::string m_sharingCaption;
    int m_sharingChoice = 0;
    std::string m_startDate;
    std::string m_vendorInfo;
    std::string m_version;

protected:
    void CreateControls() override;
    void DoDataExchange(CDataExchange& dx) override;
    bool OnKillActive() override;
    void OnShowWindow(bool shown) override;

private:
    void OnSave();

    IRegistry& m_registry;
    // The values as last loaded or saved: a field that held text then and is
    // empty now was emptied by the user.
    AdvancedSettings m_storedValues;
    QLineEdit* m_versionEdit = nullptr;
    QLineEdit* m_startDateEdit = nullptr;
    QRadioButton* m_sharingRadios[5] = {}; // by choice: None, User, Host, User and Host, Site
    QLineEdit* m_vendorInfoEdit = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_saveButton = nullptr;
};
