// The new expiration that the "Issued" tab asks for when renewing: a number
// of days from today, a date, or permanent.
#pragma once

#include "io/Result.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// What the question asks, for `count` licences.
std::string RenewalPrompt(std::size_t count);

// Reads the answer: a number of days ("90") gives today plus that many days
// as d-mmm-yyyy; an ISO date ("2027-12-31") is written in the licence's form;
// a date in the licence's form passes the date test the Basic page applies
// and stands as typed; "permanent" in any letter case gives none. Anything
// else fails with a message that says what to type.
Result<std::optional<std::string>> ReadRenewalExpiration(
    std::string_view answer, std::chrono::sys_days today);
