// The register's records as a table.
#include "pages/IssuedTableModel.h"

#include "text/Digits.h"
#include "text/Printable.h"

#include <QColor>

#include <cstdio>

namespace {

using std::chrono::sys_days;

// The headers in the order of the Column enum, from kId to kNote; headerData picks one by its
// section once the section is known to lie in 0 to kColumnCount - 1.
constexpr const char* kHeaders[CIssuedTableModel::kColumnCount] = { "ID", "Issued", "Customer",
    "Feature", "Type", "Count", "Host ID", "Expires", "Days left", "Renewed by", "Note" };

// Light backgrounds that keep the table's dark text readable; the words of
// the "Note" column say the same for those who do not see the colour.
const QColor kExpiringColour(255, 229, 153);
const QColor kExpiredColour(244, 199, 195);

// Outside text as the table shows it: control characters and bytes that
// are not UTF-8 as escapes.
QString Shown(const std::string& text)
{
    return QString::fromStdString(Printable(text));
}

// The ids joined by ", ", in the vector's order: {12, 40} gives "12, 40", and an empty vector
// gives the empty text, which is how a record that no renewal replaced shows.
QString IdList(const std::vector<std::int64_t>& ids)
{
    QString text;
    for (std::int64_t id : ids) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += QString::number(id);
    }
    return text;
}

// A whole number as a text that sorts in the order of the numbers, from
// -10^15 up.
QString NumberKey(long long number)
{
    // Adding 10^15 makes every number from -10^15 up non-negative, and padding the sum to 17
    // digits with zeros makes a comparison of texts agree with one of numbers: -5 gives
    // "00999999999999995" and 3 gives "01000000000000003". The order holds while the sum fits in
    // 17 digits; the buffer holds those 17 and the terminator.
    char key[24];
    std::snprintf(key, sizeof key, "%017lld", number + 1000000000000000LL);
    return QString::fromLatin1(key);
}

// The day difference counts down to 0 on the expiry day and goes negative after it: a licence that
// expired yesterday gives -1. There is none for a permanent licence and for a date that names no
// day for certain, since expiresOn is then empty.
std::optional<long> DaysLeft(const IssuedRow& row, sys_days today)
{
    if (!row.expiresOn)
        return std::nullopt;
    return long((*row.expiresOn - today).count());
}

// kIssued and any other state not named here give the empty text, which Note takes as nothing to
// add.
QString StateNote(RecordState state)
{
    switch (state) {
    case RecordState::kPending:
        return QStringLiteral("being written");
    case RecordState::kUnwritten:
        return QStringLiteral("never written: its file did not appear");
    case RecordState::kUnconfirmed:
        return QStringLiteral("sent to standard output by a run that did not finish");
    default:
        return {};
    }
}

} // namespace

// A field that the record lacks becomes the empty text, except the expiration, which stays
// optional so that a permanent licence can be told from an empty one. issuedOn keeps the first ten
// characters of issuedAt, the yyyy-mm-dd part; a shorter text is kept whole.
IssuedRow IssuedRowOf(const IssuedRecord& record)
{
    auto field = [&record](EntryField which) {
        return FieldOf(record.fields, which).value_or(std::string());
    };
    IssuedRow row;
    row.id = record.id;
    row.issuedOn = record.issuedAt.substr(0, 10);
    row.customer = record.customer;
    row.feature = field(EntryField::kFeature);
    row.type = field(EntryField::kType);
    row.count = field(EntryField::kCount);
    row.hostId = HostKeyOf(record.fields).value_or(std::string());
    row.expiration = FieldOf(record.fields, EntryField::kExpiration);
    row.expiresOn = ExpirationDayOf(record.fields);
    row.renewedBy = record.renewedBy;
    row.state = record.state;
    row.file = record.file;
    row.user = record.user;
    row.host = record.host;
    return row;
}

// Both ends of the expiring window count: with days = 30, a licence expiring today or on today +
// 30 is in and one on today + 31 is not. One that expired yesterday is in kExpired only, so the
// two windows never both hold a row.
bool IsInWindow(const IssuedRow& row, IssuedQuery::Window window, int days, sys_days today)
{
    if (window == IssuedQuery::Window::kAll)
        return true;
    if (!row.expiresOn || !row.renewedBy.empty() || row.state == RecordState::kUnwritten)
        return false;
    if (window == IssuedQuery::Window::kExpired)
        return *row.expiresOn < today;
    return *row.expiresOn >= today && *row.expiresOn <= today + std::chrono::days(days);
}

CIssuedTableModel::CIssuedTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// Resetting around the change makes attached views drop their indexes and ask again; m_today
// changes inside the reset too, since colours, notes and days left depend on it.
void CIssuedTableModel::SetRows(std::vector<IssuedRow> rows, sys_days today)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_today = today;
    endResetModel();
}

// Each true adds 1 and each false adds 0, so the count uses the same rule as the colours and the
// notes.
int CIssuedTableModel::ExpiringCount() const
{
    int count = 0;
    for (const IssuedRow& row : m_rows)
        count += IsInWindow(row, IssuedQuery::Window::kExpiringWithin, kExpiringDays, m_today);
    return count;
}

int CIssuedTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows, and an item has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CIssuedTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant CIssuedTableModel::data(const QModelIndex& index, int role) const
{
    // Guards against indexes left over from a view, which would otherwise read past m_rows.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount)
        return {};
    const IssuedRow& row = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return Text(row, index.column());
    case kSortRole:
        return SortKey(row, index.column());
    case Qt::BackgroundRole:
        // Only one of the two windows can hold a row, so the order of the tests decides nothing.
        if (IsInWindow(row, IssuedQuery::Window::kExpiringWithin, kExpiringDays, m_today))
            return kExpiringColour;
        if (IsInWindow(row, IssuedQuery::Window::kExpired, 0, m_today))
            return kExpiredColour;
        return {};
    case Qt::ForegroundRole:
        // The light backgrounds need dark text whatever the style's colours.
        if (IsInWindow(row, IssuedQuery::Window::kExpiringWithin, kExpiringDays, m_today)
            || IsInWindow(row, IssuedQuery::Window::kExpired, 0, m_today))
            return QColor(Qt::black);
        return {};
    case Qt::ToolTipRole:
        // The file, user and host come from outside, so they pass through Shown like every other
        // text of the table.
        return QStringLiteral("Written to %1 by %2 on %3")
            .arg(Shown(row.file), Shown(row.user), Shown(row.host));
    case Qt::TextAlignmentRole:
        // The numeric columns align right so their digits line up; every other column keeps the
        // view's alignment.
        if (index.column() == kId || index.column() == kCount || index.column() == kDaysLeft)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant CIssuedTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, other roles and sections out of range go to the base class, which gives
    // the row numbers.
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount
        || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(kHeaders[section]);
}

QString CIssuedTableModel::Text(const IssuedRow& row, int column) const
{
    switch (column) {
    case kId:
        return QString::number(row.id);
    case kIssued:
        return Shown(row.issuedOn);
    case kCustomer:
        return Shown(row.customer);
    case kFeature:
        return Shown(row.feature);
    case kType:
        return Shown(row.type);
    case kCount:
        return Shown(row.count);
    case kHostId:
        return Shown(row.hostId);
    case kExpires:
        // A missing expiration means a permanent licence.
        return row.expiration ? Shown(*row.expiration) : QStringLiteral("permanent");
    case kDaysLeft:
        if (const std::optional<long> days = DaysLeft(row, m_today))
            return QString::number(*days);
        // A date that names no day for certain (a two-digit year).
        return row.expiration ? QStringLiteral("?") : QString();
    case kRenewedBy:
        return IdList(row.renewedBy);
    case kNote:
        return Note(row);
    default:
        return {};
    }
}

QString CIssuedTableModel::SortKey(const IssuedRow& row, int column) const
{
    switch (column) {
    case kId:
        return NumberKey(row.id);
    case kCount:
        // Numbers in their order, before any other text; fifteen digits at
        // most, which NumberKey's keys hold.
        return row.count.size() <= 15 && AllDigits(row.count)
            ? NumberKey(std::stoll(row.count))
            : QStringLiteral("~") + Shown(row.count);
    case kExpires:
    case kDaysLeft:
        // By the day; permanent licences after every date, and dates that
        // name no day for certain last.
        if (const std::optional<long> days = DaysLeft(row, m_today))
            return NumberKey(*days);
        // Keys of NumberKey begin with a digit, so "~" (permanent) sorts after every date and "~~"
        // (no certain day) after that.
        return row.expiration ? QStringLiteral("~~") : QStringLiteral("~");
    case kRenewedBy:
        // Rows sort by the first renewing record; a row that no renewal replaced has the empty key
        // and sorts first.
        return row.renewedBy.empty() ? QString() : NumberKey(row.renewedBy.front());
    default:
        // The remaining columns sort by the text they show.
        return Text(row, column);
    }
}

QString CIssuedTableModel::Note(const IssuedRow& row) const
{
    QString note;
    // Both parts can appear together, joined by "; ", for example "expires within 30 days; being
    // written".
    if (IsInWindow(row, IssuedQuery::Window::kExpiringWithin, kExpiringDays, m_today))
        note = QStringLiteral("expires within %1 days").arg(kExpiringDays);
    else if (IsInWindow(row, IssuedQuery::Window::kExpired, 0, m_today))
        note = QStringLiteral("expired");
    const QString state = StateNote(row.state);
    if (!state.isEmpty())
        note += (note.isEmpty() ? QString() : QStringLiteral("; ")) + state;
    return note;
}
