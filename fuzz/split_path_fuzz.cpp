// Splitting a path in both syntaxes. A path that splits joins back into a
// directory path that splits into the same parts, and the counted and the
// terminated forms of the call agree.
#include "FuzzCheck.h"

#include "license/PathUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool SameParts(const PathParts& a, const PathParts& b)
{
    return a.drive == b.drive && a.rooted == b.rooted && a.count == b.count
        && a.components == b.components;
}

void Check(std::string_view text, PathSyntax syntax)
{
    const char separator = syntax == PathSyntax::kWindows ? '\\' : '/';
    PathParts parts;
    std::string error;
    const int result = SplitPath(text, &parts, error, syntax);
    FUZZ_CHECK(result == 0 || result == -1);

    if (text.find('\0') == std::string_view::npos) {
        // The terminated form reads the same text.
        const std::string terminated(text);
        PathParts again;
        std::string againError;
        FUZZ_CHECK(SplitPath(terminated.c_str(), &again, againError, syntax) == result);
        FUZZ_CHECK(againError == error);
        if (result == 0)
            FUZZ_CHECK(SameParts(parts, again));
    }
    if (result != 0) {
        FUZZ_CHECK(!error.empty());
        return;
    }

    FUZZ_CHECK(parts.count == int(parts.components.size()));
    FUZZ_CHECK(parts.drive == -1 || (parts.drive >= 1 && parts.drive <= 26));
    FUZZ_CHECK(parts.drive == -1 || parts.rooted == 1);
    for (const std::string& component : parts.components) {
        FUZZ_CHECK(!component.empty());
        FUZZ_CHECK(component.find(separator) == std::string::npos);
    }

    const std::string joined = JoinPath(parts, syntax);
    PathParts rejoined;
    FUZZ_CHECK(SplitPath(std::string_view(joined), &rejoined, error, syntax) == 0);
    FUZZ_CHECK(SameParts(parts, rejoined));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check(text, PathSyntax::kWindows);
    Check(text, PathSyntax::kPosix);
    return 0;
}
