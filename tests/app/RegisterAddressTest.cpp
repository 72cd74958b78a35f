// The register's address as the Issued tab stores it: only a postgresql://
// URI without a password, and a password never shown in a message.
#include "pages/RegisterAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AddressCase {
    const char* address;
    const char* refusal; // a part of the reason, or nothing when stored
};

TEST(RegisterAddressTest, OnlyAUriWithoutAPasswordIsStored)
{
    const AddressCase cases[] = {
        { "", nullptr },
        { "postgresql://desk@db.example/pellam", nullptr },
        { "postgres://db.example:5432/pellam?sslmode=require&connect_timeout=5", nullptr },
        { "postgresql://desk:s3cret@db.example/pellam", "~/.pgpass" },
        // The password hidden in the parameters, spelt out or escaped.
        { "postgresql://db.example/pellam?sslmode=require&password=s3cret", "~/.pgpass" },
        { "postgresql://db.example/pellam?pass%77ord=s3cret", "~/.pgpass" },
        // An '@' in the password: the host comes after the last one.
        { "postgresql://desk:p@s3cret@db.example/pellam", "~/.pgpass" },
        { "/home/desk/register.db", "is not a postgresql:// URI" },
        // The client reads the scheme in lower case only.
        { "POSTGRESQL://db.example/pellam", "is not a postgresql:// URI" },
        { "postgresql://", "is not a postgresql:// URI" },
        { "postgresql://db.example/pel lam", "a blank or a control character" },
        { "postgresql://db.example/pellam\n", "a blank or a control character" },
    };
    for (const AddressCase& c : cases) {
        const Result<void> checked = CheckRegisterAddress(c.address);
        if (!c.refusal) {
            EXPECT_TRUE(checked) << c.address << ": " << checked.reason();
            continue;
        }
        ASSERT_FALSE(checked) << c.address;
        EXPECT_NE(checked.reason().find(c.refusal), std::string::npos)
            << c.address << ": " << checked.reason();
        EXPECT_EQ(checked.reason().find("s3cret"), std::string::npos) << checked.reason();
    }
}

TEST(RegisterAddressTest, AServerIsNamedWithoutItsPasswordOrParameters)
{
    EXPECT_EQ(RegisterDisplayName(
                  "postgresql://desk:s3cret@db.example:5432/pellam?password=x&sslmode=require"),
        "postgresql://desk@db.example:5432/pellam");
    EXPECT_EQ(RegisterDisplayName("postgres://desk:p@s3cret@db.example/pellam"),
        "postgres://desk@db.example/pellam");
    EXPECT_EQ(RegisterDisplayName("/home/desk/.local/share/pellam/register.db"),
        "/home/desk/.local/share/pellam/register.db");
}

} // namespace
