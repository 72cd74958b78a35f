// The register's schema as a numbered list of forward migrations, one list
// for every back end: each step carries its statements in each SQL dialect.
// A register records the number of the last step applied; a program meets a
// register with a number above its own list and leaves it untouched.
#pragma once

#include "register/SqlText.h"

#include <span>
#include <string_view>

enum class SqlDialect { kSqlite, kPostgresql };

struct Migration {
    int version; // 1, 2, ...: the schema version once this step is applied
    std::string_view summary;
    SqlLiteral sqlite;
    SqlLiteral postgresql;

    SqlLiteral Sql(SqlDialect dialect) const
    {
        return dialect == SqlDialect::kSqlite ? sqlite : postgresql;
    }
};

// Every step in order; step i has version i + 1.
std::span<const Migration> RegisterMigrations();

// The version of the schema this program writes: the last step's.
int RegisterSchemaVersion();

// The mark that SQLite registers carry in their header (PRAGMA
// application_id), which tells a register from any other SQLite database.
inline constexpr int kRegisterApplicationId = 0x50656c6d;
