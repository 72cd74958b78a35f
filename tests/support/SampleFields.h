// The field block the tests and the benchmarks start from: every text that
// the entry of `type` needs is filled in, so that each case changes only
// what it is about.
#pragma once

#include "license/LicenseFields.h"

#include <string_view>

inline LicenseFields SampleFields(LicenseType type, std::string_view feature = "draw")
{
    LicenseFields f;
    f.feature = feature;
    f.expiration = "31-dec-2027";
    f.count = "5";
    f.serverName = "lic1";
    f.serverHostId = "80a1b2c3";
    f.type = type;
    f.hostId = "0a0b0c0d";
    f.version = "1.000";
    f.vendorName = "acme";
    return f;
}
