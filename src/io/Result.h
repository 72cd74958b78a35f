// A value, or the reason it could not be had: the one way the program's
// functions report a failure. The failure carries what the user needs to act
// on it (the reason, and the file, line and column it is about, where there
// is one); each front end turns it into text, a message box or an exit status
// in one place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

enum class FailureKind {
    kFailed, // refused or failed: the request was understood
    kBadInput, // wrong usage, or an input that cannot be read as its kind
};

struct Failure {
    std::string reason; // a whole sentence for the user, without the place
    std::string file; // the file it is about, as the user named it; empty when none
    std::size_t line = 0; // counting from 1; 0 when none
    std::size_t column = 0; // byte column counting from 1; 0 when none
    FailureKind kind = FailureKind::kFailed;
};

// The reason with its place in front, in the form compilers use and `check`
// prints: "FILE:LINE:COLUMN: reason", with only the parts the failure has
// ("line 3: reason" when it names no file). The file name is made printable.
std::string FailureText(const Failure& failure);

template <class T> class [[nodiscard]] Result {
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Failure failure)
        : m_state(std::in_place_index<1>, std::move(failure))
    {
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Failure& failure() const& { return std::get<1>(m_state); }
    Failure&& failure() && { return std::get<1>(std::move(m_state)); }
    const std::string& reason() const { return failure().reason; }

private:
    std::variant<T, Failure> m_state;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure)
        : m_failure(std::move(failure))
    {
    }

    bool ok() const { return !m_failure; }
    explicit operator bool() const { return ok(); }

    const Failure& failure() const& { return *m_failure; }
    Failure&& failure() && { return std::move(*m_failure); }
    const std::string& reason() const { return m_failure->reason; }

private:
    std::optional<Failure> m_failure;
};

// A failure of a request that was understood: exit status 1.
inline Failure Fail(std::string reason)
{
    return Failure { std::move(reason), {}, 0, 0, FailureKind::kFailed };
}

// Wrong usage, or an input that cannot be read: exit status 2.
inline Failure FailInput(std::string reason)
{
    return Failure { std::move(reason), {}, 0, 0, FailureKind::kBadInput };
}
