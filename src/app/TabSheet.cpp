// The main window and its help text.
#include "app/TabSheet.h"

#include "pages/IssuedPage.h"
#include "pages/PellamAdvanced.h"
#include "pages/PellamBasic.h"
#include "pages/RegisterAddress.h"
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
      "buttons keep them for the next run.\n\n"
      "Each Save records the entries it writes in the register of issued licenses. The "
      "Issued page lists them: filter them, show those that expire within 30 days, renew the "
      "selected ones into the license window, or verify a license file a customer sent back.";

} // namespace

CTabSheet::CTabSheet(IDialogs& dialogs, IRegistry& registry, const std::string& vendorName,
    const std::string& licenseFile, TodayFunction today)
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

    // The register is looked for afresh each time: the stored address may be
    // changed on the Issued page meanwhile.
    const RegisterLocator locate = [&registry] { return WindowRegisterLocation(registry); };
    m_pBasicPage->SetRegisterLocator(locate);
    m_pIssuedPage
        = std::make_unique<CIssuedPage>(dialogs, registry, *m_pBasicPage, locate, std::move(today));
    AddPage(m_pIssuedPage.get());
    connect(m_pBasicPage.get(), &CPellamBasic::licenseSaved, m_pIssuedPage.get(),
        &CIssuedPage::Refresh);
    connect(
        m_pIssuedPage.get(), &CIssuedPage::renewalsAppended, this, [this] { SetActivePage(0); });
    // The tab's caption counts what expires soon from the start.
    m_pIssuedPage->Refresh();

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
