// An entry's fields held as texts of their own, so that an entry can be
// kept after the form's members have changed, and handed to the builder or
// the register as a LicenseFields that borrows them.
#pragma once

#include "license/LicenseFields.h"
#include "register/IssuedRecord.h"

#include <optional>
#include <string>

class COwnedFields {
public:
    COwnedFields() = default;
    explicit COwnedFields(const LicenseFields& fields);

    // The fields that a record keeps, as the builder takes them again: the
    // type from its word, the sharing text from the lines the record was
    // written with (its FEATURE line holds the text as written), or from the
    // rule's caption when the lines cannot be read.
    static COwnedFields OfRecord(const RecordFields& fields, std::string_view lines);

    // Borrows this object's texts: valid while it lives and is not changed.
    LicenseFields View() const;

    LicenseType Type() const { return m_type; }
    const std::string& ServerName() const { return m_serverName; }
    const std::string& ServerHostId() const { return m_serverHostId; }

    // None: a permanent licence.
    void SetExpiration(std::optional<std::string> expiration)
    {
        m_expiration = std::move(expiration);
    }

private:
    std::string m_feature;
    std::optional<std::string> m_expiration;
    std::string m_count;
    std::string m_serverName;
    std::string m_serverHostId;
    LicenseType m_type = kDemo;
    std::string m_hostId;
    std::string m_version;
    std::string m_startDate;
    std::string m_sharing;
    std::string m_port;
    std::string m_spxAddress;
    std::string m_vendorName;
    std::string m_daemonPath;
    std::string m_vendorInfo;
};
