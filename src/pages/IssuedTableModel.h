// The register's records as a table for the "Issued" tab: one row a record,
// the columns of `pellam-cli issued`, with the rows that expire soon marked
// in words as well as in colour.
#pragma once

#include "register/IRegister.h"
#include "register/IssuedRecord.h"

#include <QAbstractTableModel>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How many days ahead a licence counts as expiring soon.
inline constexpr int kExpiringDays = 30;

// What the table shows of a record (its lines and fields beyond the columns
// stay in the register until a renewal asks for them).
struct IssuedRow {
    std::int64_t id = 0;
    std::string issuedOn; // the day, yyyy-mm-dd (UTC)
    std::string customer;
    std::string feature;
    std::string type;
    std::string count;
    std::string hostId; // the host id, or the server's host id
    std::optional<std::string> expiration; // none: permanent
    std::optional<std::chrono::sys_days> expiresOn; // none: permanent, or no day for certain
    std::vector<std::int64_t> renewedBy;
    RecordState state = RecordState::kIssued;
    std::string file;
    std::string user;
    std::string host;
};

IssuedRow IssuedRowOf(const IssuedRecord& record);

// Whether `row` is in `window` on `today`, as `issued --expiring-within` and
// `--expired` select: expiring from today to today + `days`, or expired
// before today; never a permanent licence, one whose date names no day for
// certain, one that a later renewal replaced or one whose file never
// appeared. Every row is in the window kAll.
bool IsInWindow(
    const IssuedRow& row, IssuedQuery::Window window, int days, std::chrono::sys_days today);

class CIssuedTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        kId,
        kIssued,
        kCustomer,
        kFeature,
        kType,
        kCount,
        kHostId,
        kExpires,
        kDaysLeft,
        kRenewedBy,
        kNote,
        kColumnCount,
    };

    // The role whose data the table sorts by: a text that sorts as the
    // column's values do (numbers and days in their order).
    static constexpr int kSortRole = Qt::UserRole;

    explicit CIssuedTableModel(QObject* parent = nullptr);

    // Shows `rows`, judged on `today`.
    void SetRows(std::vector<IssuedRow> rows, std::chrono::sys_days today);

    const IssuedRow& Row(int row) const { return m_rows[std::size_t(row)]; }
    std::chrono::sys_days Today() const { return m_today; }

    // How many rows expire within kExpiringDays days.
    int ExpiringCount() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString Text(const IssuedRow& row, int column) const;
    QString SortKey(const IssuedRow& row, int column) const;
    QString Note(const IssuedRow& row) const;

    std::vector<IssuedRow> m_rows;
    std::chrono::sys_days m_today {};
};
