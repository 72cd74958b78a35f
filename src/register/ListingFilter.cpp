/*
 * Builds the listing's SQL tail from an IssuedQuery: each set filter appends a fixed condition
 * ending in the dialect's placeholder and number, its value going to `values` at the same
 * position, and then an order is added.
 */
#include "register/ListingFilter.h"

#include "register/IssuedRecord.h"

ListingFilter ListingFilterOf(const IssuedQuery& query, SqlLiteral placeholder)
{
    ListingFilter filter;
    // Appends `condition`, which ends where its value goes, and the value's
    // parameter.
    auto where = [&](SqlLiteral condition, std::string value) {
        // The value is pushed first so the list's size is its 1-based number: a customer and a
        // feature give " AND w.customer = $1 AND r.feature = $2" for PostgreSQL.
        filter.values.push_back(std::move(value));
        filter.clauses += condition;
        filter.clauses += placeholder;
        filter.clauses.AppendNumber(std::int64_t(filter.values.size()));
    };
    if (query.customer)
        where(" AND w.customer = ", *query.customer);
    if (query.feature)
        where(" AND r.feature = ", *query.feature);
    if (query.hostId)
        where(" AND r.host_key = ", *query.hostId);
    if (query.since)
        where(" AND w.issued_at >= ", IsoDay(*query.since));
    const bool window = query.window != IssuedQuery::Window::kAll;
    // Two parameters make an inclusive range from today to today + days, so days 0 selects only
    // records expiring today.
    if (query.window == IssuedQuery::Window::kExpiringWithin) {
        where(" AND r.expires_on BETWEEN ", IsoDay(query.today));
        where(" AND ", IsoDay(query.today + std::chrono::days(query.days)));
    } else if (query.window == IssuedQuery::Window::kExpired) {
        where(" AND r.expires_on < ", IsoDay(query.today));
    }
    // A window of expiration leaves out what a later renewal replaced, and
    // records whose file never appeared.
    if (window)
        filter.clauses += " AND w.state <> 'unwritten' AND NOT EXISTS (SELECT 1 FROM records n "
                          "JOIN writes nw ON nw.id = n.write_id WHERE n.renews = r.id "
                          "AND nw.state <> 'unwritten')";
    filter.clauses
        += window ? SqlLiteral(" ORDER BY r.expires_on, r.id") : SqlLiteral(" ORDER BY r.id");
    return filter;
}
