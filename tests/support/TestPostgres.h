// The throwaway PostgreSQL cluster that tests/support/with-postgres.sh runs a
// test program beside: whether there is one, addresses on it, a fresh
// database for each test, and taking the server away and back.
#pragma once

#include "register/Postgres.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

inline std::string TestClusterSetting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Whether the program runs beside a test cluster.
inline bool HasTestCluster()
{
    return !TestClusterSetting("PELLAM_TEST_PG_HOST").empty();
}

// The address of the database `dbname` on the test cluster, with `extra`
// query parameters ("connect_timeout=2") when given.
inline std::string TestClusterUri(const std::string& dbname, const std::string& extra = {})
{
    return "postgresql://" + TestClusterSetting("PELLAM_TEST_PG_USER") + "@/" + dbname
        + "?host=" + TestClusterSetting("PELLAM_TEST_PG_HOST")
        + "&port=" + TestClusterSetting("PELLAM_TEST_PG_PORT") + (extra.empty() ? "" : "&" + extra);
}

// Runs a statement of the test's own on the database `dbname`.
inline void RunTestSql(const std::string& dbname, SqlLiteral sql)
{
    CPgConnection db;
    const Result<void> connected = db.Connect({ "dbname" }, { TestClusterUri(dbname) }, {});
    ASSERT_TRUE(connected) << FailureText(connected.failure());
    const Result<void> ran = db.ExecuteScript(sql);
    ASSERT_TRUE(ran) << FailureText(ran.failure());
}

// A database of its own for one test, empty; its name (made of the process
// id and a count, nothing from outside) goes into the statement as it is,
// since a database name cannot be a bound parameter.
inline std::string CreateTestDatabase()
{
    static int made = 0;
    SqlText name("pellam_test_");
    name.AppendNumber(::getpid()) += "_";
    name.AppendNumber(++made);
    CPgConnection db;
    const Result<void> connected = db.Connect({ "dbname" }, { TestClusterUri("postgres") }, {});
    EXPECT_TRUE(connected) << FailureText(connected.failure());
    const Result<CPgResult> created = db.Execute(SqlText("CREATE DATABASE ") + name);
    EXPECT_TRUE(created) << FailureText(created.failure());
    return std::string(name.View());
}

// Stops ("stop") or starts ("start") the test cluster's server.
inline bool ControlTestCluster(const char* what)
{
    const std::string command = TestClusterSetting("PELLAM_TEST_PG_CTL") + " " + what;
    return std::system(command.c_str()) == 0;
}
