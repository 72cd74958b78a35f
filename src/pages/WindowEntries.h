// The entries of the licence window as Save records them: those of the file
// the window was opened on, as they stand, then each entry made in the
// window with the fields it was made from and the record it renews.
#pragma once

#include "pages/OwnedFields.h"
#include "register/RegisterRecorder.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CLicenseBuilder;

struct WindowEntry {
    COwnedFields fields;
    std::string lines; // as the window holds them, each ending in CR LF
    std::optional<RenewalLink> renewal;
};

class CWindowEntries {
public:
    // The builder has just loaded a file: its text is the window's so far.
    void Loaded(const CLicenseBuilder& builder);

    // The builder has just added an entry made from `fields`.
    void Added(const CLicenseBuilder& builder, const LicenseFields& fields,
        std::optional<RenewalLink> renewal = std::nullopt);

    // Every entry of the builder's window, in the window's order. The
    // loaded file's entries are read from its text: those that cannot be
    // read as entries are left out.
    std::vector<WindowEntry> Entries(const CLicenseBuilder& builder) const;

private:
    // Forgets everything when the builder's window was started afresh.
    void Follow(const CLicenseBuilder& builder);

    std::uint64_t m_generation = 0;
    std::size_t m_loadedLength = 0; // the loaded file's text at the start of the window
    std::vector<WindowEntry> m_made;
};
