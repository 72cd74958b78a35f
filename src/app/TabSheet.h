// The main window: the tabbed sheet "Evaluation License Generator" holding the
// "Basic", "Advanced", "Optional" and "Issued" pages, which it creates and
// owns.
#pragma once

#include "pages/IssuedPage.h"
#include "ui/PropertySheet.h"

#include <memory>
#include <string>

class CIssuedPage;
class CPellamAdvanced;
class CPellamBasic;
class CServerInfo;
class IDialogs;
class IRegistry;

class CTabSheet : public CPropertySheet {
    Q_OBJECT
public:
    // The pages reach message boxes and file dialogs through `dialogs` and the
    // stored form values through `registry`; both must outlive the sheet.
    // "License File" starts with `licenseFile`. The register is the one that
    // PELLAM_REGISTER, the stored "Register" or the default place names;
    // `today` gives the day that expirations are judged on (the local day
    // when empty).
    CTabSheet(IDialogs& dialogs, IRegistry& registry, const std::string& vendorName,
        const std::string& licenseFile = {}, TodayFunction today = {});
    ~CTabSheet() override;

protected:
    bool event(QEvent* event) override;

private:
    void OnHelp();

    IDialogs& m_dialogs;
    std::unique_ptr<CPellamBasic> m_pBasicPage;
    std::unique_ptr<CPellamAdvanced> m_pAdvancedPage;
    std::unique_ptr<CServerInfo> m_pOptionalPage;
    std::unique_ptr<CIssuedPage> m_pIssuedPage;
};
