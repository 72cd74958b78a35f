// The "Issued" tab's view of the table: the rows whose customer, feature or
// host id hold the filter's text, within the chosen window of expiration,
// sorted by any column.
#pragma once

#include "register/IRegister.h"

#include <QSortFilterProxyModel>

class CIssuedFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit CIssuedFilterModel(QObject* parent = nullptr);

    // Rows whose customer, feature or host id hold `text`, letter case
    // ignored; every row for the empty text.
    void SetText(const QString& text);

    // All rows, those expiring within 30 days, or those expired.
    void SetWindow(IssuedQuery::Window window);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_text;
    IssuedQuery::Window m_window = IssuedQuery::Window::kAll;
};
