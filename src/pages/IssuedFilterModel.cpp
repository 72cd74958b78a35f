// The "Issued" tab's filter and sort.
#include "pages/IssuedFilterModel.h"

#include "pages/IssuedTableModel.h"

// Sorting asks the table for its kSortRole data instead of the shown text, and text sorts ignore
// letter case.
CIssuedFilterModel::CIssuedFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(CIssuedTableModel::kSortRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

void CIssuedFilterModel::SetText(const QString& text)
{
    // An unchanged value returns early, so the rows are not filtered again for nothing.
    if (text == m_text)
        return;
    m_text = text;
    invalidateFilter();
}

void CIssuedFilterModel::SetWindow(IssuedQuery::Window window)
{
    if (window == m_window)
        return;
    m_window = window;
    invalidateFilter();
}

bool CIssuedFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const auto* table = qobject_cast<const CIssuedTableModel*>(sourceModel());
    // With no source model, or one that is not the issued table, every row passes.
    if (!table)
        return true;
    const IssuedRow& row = table->Row(sourceRow);
    // The window is tested first, so the text is only searched in rows inside it.
    if (!IsInWindow(row, m_window, kExpiringDays, table->Today()))
        return false;
    if (m_text.isEmpty())
        return true;
    // A row passes when any one of the three fields holds the text.
    for (const std::string* text : { &row.customer, &row.feature, &row.hostId }) {
        if (QString::fromStdString(*text).contains(m_text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
