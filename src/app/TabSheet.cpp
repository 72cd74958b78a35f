// The main window and its help text.
#include "app/TabSheet.h"

#include "pages/PellamAdvanced.h"
#include "pages/PellamBasic.h"
#include "pages/ServerInfo.h"
#include "ui/Dialogs.h"
#include "ui/Logo.h"
#include "ui/QtDialogs.h"

#include <QEvent>
#include <QShortcut>
#include <QWhatsThis>

namespace {

constexpr char kHelpText[]
    = "Evaluation License Generator, version " PELLAM_VERSION "\n\n"
      "Fill in the Basic page, choose the license type and press \"Make License\" to add "
      "an entry to the license window. \"Save\" writes the window to the file named in "
      "\"License File\" (or asks for one); \"Clear\" empties the window.\n\n"
      "The Advanced and Optional pages hold the values that rarely change; their \"Save\" "
      "buttons keep them for the next run.";

} // namespace

CTabSheet::CTabSheet(IDialogs& dialogs, IRegistry& registry, const std::string& vendorName,
    const std::string& licenseFile)
    : CPropertySheet(QString::fromLatin1(kApplicationName), 0)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowIcon(LogoIcon());

    m_pBasicPage = std::make_unique<CPellamBasic>(dialogs, vendorName);
    if (!licenseFile.empty())
        m_pBasicPage->OpenLicenseFile(licenseFile);
    AddPage(m_pBasicPage.get());
    m_pAdvancedPage = std::make_unique<CPellamAdvanced>(registry);
    AddPage(m_pAdvancedPage.get());
    m_pOptionalPage = std::make_unique<CServerInfo>(dialogs, registry, vendorName);
    AddPage(m_pOptionalPage.get());
    m_pBasicPage->SetOtherPages(m_pAdvancedPage.get(), m_pOptionalPage.get());

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &CTabSheet::OnHelp);
}

CTabSheet::~CTabSheet()
{
    // The pages hear of the window's end while they all still exist.
    DestroyPages();
}

bool CTabSheet::event(QEvent* event)
{
    // The title bar's help button, where the window system offers one.
    if (event->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        OnHelp();
        return true;
    }
    return CPropertySheet::event(event);
}

void CTabSheet::OnHelp()
{
    m_dialogs.Inform(kHelpText);
}
