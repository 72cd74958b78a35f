// What the "Issued" tab's "Verify a file..." says of a licence file: the
// register's verdict on each of its entries, as `pellam-cli verify` gives it.
#pragma once

#include "io/Result.h"

#include <chrono>
#include <string>

class IRegister;

// The verdicts on the entries of the licence file at `path`: a summary line,
// then one line an entry (issued, with its record; changed since issued, with
// every field that differs; never issued), at most `shownEntries` of them.
// Fails when the file cannot be read or the register cannot be searched.
Result<std::string> VerifyFileReport(
    IRegister& reg, const std::string& path, std::chrono::sys_days today, std::size_t shownEntries);
