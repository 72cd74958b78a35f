// A page of a tabbed sheet and its default steps.
#include "ui/PropertyPage.h"

CPropertyPage::CPropertyPage(const QString& caption)
    : m_caption(caption)
{
}

void CPropertyPage::SetTabCaption(const QString& caption, const QString& tip)
{
    // Emits nothing when neither caption nor tip changes, so a repeated call does not make the
    // sheet redo the tab.
    if (caption == m_caption && tip == m_captionTip)
        return;
    m_caption = caption;
    m_captionTip = tip;
    emit captionChanged();
}

bool CPropertyPage::UpdateData(bool saveAndValidate)
{
    // The result says only whether the page had controls. It stays true whatever DoDataExchange
    // does.
    if (!m_hasWindow)
        return false;
    CDataExchange dx(saveAndValidate);
    DoDataExchange(dx);
    return true;
}

void CPropertyPage::DoDataExchange(CDataExchange&) { }

bool CPropertyPage::OnInitDialog()
{
    UpdateData(false);
    return true;
}

bool CPropertyPage::OnSetActive()
{
    // The first activation follows straight on Create's OnInitDialog, which has just filled the
    // controls.
    if (m_firstSetActive)
        m_firstSetActive = false;
    else
        UpdateData(false);
    return true;
}

bool CPropertyPage::OnKillActive()
{
    return UpdateData(true);
}

void CPropertyPage::OnShowWindow(bool) { }

bool CPropertyPage::OnQueryClose()
{
    return true;
}

void CPropertyPage::OnDestroy() { }

void CPropertyPage::Create()
{
    if (m_hasWindow)
        return;
    CreateControls();
    // Set before OnInitDialog, whose UpdateData would otherwise be refused.
    m_hasWindow = true;
    OnInitDialog();
}
