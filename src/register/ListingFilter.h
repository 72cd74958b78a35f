// The filters of a listing (`pellam-cli issued`, the Issued tab) as the
// WHERE and ORDER BY clauses that both back ends run after their own
// SELECT: each filter a fixed piece of SQL with a numbered parameter, its
// value kept apart to be bound, never written into the text.
#pragma once

#include "register/IRegister.h"
#include "register/SqlText.h"

#include <string>
#include <vector>

struct ListingFilter {
    SqlText clauses { " WHERE 1 = 1" }; // then " AND ...", " ORDER BY ..."; records r, writes w
    std::vector<std::string> values; // the parameters 1, 2, ... in order
};

// `placeholder` is the dialect's mark before a parameter's number: "?" for
// SQLite, "$" for PostgreSQL.
ListingFilter ListingFilterOf(const IssuedQuery& query, SqlLiteral placeholder);
