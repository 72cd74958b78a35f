// A page of a tabbed sheet: its controls are built the first time it is
// shown, and it moves its values between controls and members at the steps
// the sheet calls as the user moves between tabs and closes the window.
#pragma once

#include "ui/DataExchange.h"

#include <QString>
#include <QWidget>

class CPropertySheet;

class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit CPropertyPage(const QString& caption);

    // The tab's caption.
    const QString& Caption() const { return m_caption; }

    // Changes the tab's caption, and the tip its tab shows (a screen reader
    // reads both); the sheet hears of it through captionChanged.
    void SetTabCaption(const QString& caption, const QString& tip = {});
    const QString& CaptionTip() const { return m_captionTip; }

    // True once the page's controls exist (it has been shown at least once).
    bool HasWindow() const { return m_hasWindow; }

    // true: controls into members; false: members into controls. Does nothing
    // and returns false while the page has no controls.
    bool UpdateData(bool saveAndValidate = true);

signals:
    void captionChanged();

protected:
    // Builds the controls and their layout; called once, on the first showing.
    virtual void CreateControls() = 0;

    // Pairs each control with its member; see CDataExchange.
    virtual void DoDataExchange(CDataExchange& dx);

    // Right after the controls are built. Puts the members into the controls.
    virtual bool OnInitDialog();

    // The page is about to be shown. Puts the members into the controls on
    // every entry but the first (the initialisation has just done so).
    // Returning false keeps the sheet on the page it was showing.
    virtual bool OnSetActive();

    // The page is about to be left. Takes the values out of the controls;
    // returning false keeps the page shown.
    virtual bool OnKillActive();

    // The page has been shown (true) or hidden (false) by the sheet.
    virtual void OnShowWindow(bool shown);

    // The window is asked to close. Returning false keeps it open.
    virtual bool OnQueryClose();

    // The window goes away; called once, for pages that have controls.
    virtual void OnDestroy();

private:
    friend class CPropertySheet;
    void Create();

    QString m_caption;
    QString m_captionTip;
    bool m_hasWindow = false;
    bool m_firstSetActive = true;
};
