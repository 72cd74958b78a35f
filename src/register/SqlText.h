// The text of the statements the register runs. Only the program writes it:
// a SqlLiteral is made from a string literal alone (its constructor runs
// while compiling), and a SqlText is joined from such literals and from
// numbers the program counts itself (a parameter's number, a schema
// version). A text read at run time (a customer, a file name, a field of a
// licence, an address) has no way to become one: it reaches SQL as a bound
// parameter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class SqlLiteral {
public:
    template <std::size_t N>
    consteval SqlLiteral(const char (&literal)[N]) // NOLINT(google-explicit-constructor)
        : m_text(literal, N - 1)
    {
    }

    constexpr std::string_view View() const { return m_text; }
    // A literal ends in NUL, so its text can go to a C interface as it is.
    constexpr const char* CStr() const { return m_text.data(); }

private:
    std::string_view m_text;
};

class SqlText {
public:
    SqlText(SqlLiteral literal) // NOLINT(google-explicit-constructor)
        : m_text(literal.View())
    {
    }

    SqlText& operator+=(SqlLiteral literal)
    {
        m_text += literal.View();
        return *this;
    }
    SqlText& operator+=(const SqlText& other)
    {
        m_text += other.m_text;
        return *this;
    }
    SqlText& AppendNumber(std::int64_t number)
    {
        m_text += std::to_string(number);
        return *this;
    }

    friend SqlText operator+(SqlText text, SqlLiteral literal) { return text += literal; }
    friend SqlText operator+(SqlText text, const SqlText& other) { return text += other; }

    std::string_view View() const { return m_text; }
    const char* CStr() const { return m_text.c_str(); }

private:
    std::string m_text;
};
