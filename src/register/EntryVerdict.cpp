// Finding the record an entry matches, or the nearest one.
#include "register/EntryVerdict.h"

#include "text/Printable.h"

namespace {

// How many records of each kind of likeness are compared.
constexpr std::size_t kSimilarLimit = 20;
// A record that does not share the feature name is near only with at most
// this many other differences.
constexpr std::size_t kNearWithoutFeature = 2;

// A field's value in a change: quoted when it could not be told apart from
// the words around it; "(none)" when the entry has no such field.
std::string ShownValue(const std::optional<std::string>& value)
{
    if (!value)
        return "(none)";
    if (value->empty() || value->find_first_of(" \t") != std::string::npos)
        return Quote(*value);
    return Printable(*value);
}

std::string RecordText(const IssuedRecord& record)
{
    return "record " + std::to_string(record.id) + ", customer " + Quote(record.customer) + ", "
        + Printable(record.issuedAt.substr(0, 10));
}

} // namespace

std::string VerdictText(const EntryVerdict& verdict)
{
    std::string text;
    switch (verdict.verdict) {
    case Verdict::kIssued: {
        const IssuedRecord& record = *verdict.record;
        text += " issued (" + RecordText(record) + ")";
        if (!record.renewedBy.empty())
            text += "; renewed since by record " + std::to_string(record.renewedBy.back());
        if (record.state == RecordState::kUnwritten)
            text += "; the register took its file for never written";
        break;
    }
    case Verdict::kChanged: {
        text += " changed since issued (nearest: " + RecordText(*verdict.record) + "): ";
        bool first = true;
        for (const FieldChange& change : verdict.changes) {
            if (!first)
                text += ", ";
            first = false;
            text += RecordFieldKey(change.field);
            text += ' ' + ShownValue(change.issued) + " \u2192 " + ShownValue(change.found);
        }
        break;
    }
    case Verdict::kNeverIssued:
        text += " never issued";
        break;
    }
    return text;
}

std::vector<FieldChange> FieldChanges(const RecordFields& issued, const RecordFields& found)
{
    std::vector<FieldChange> changes;
    for (std::size_t i = 0; i < kEntryFieldCount; ++i) {
        if (issued[i] != found[i])
            changes.push_back({ EntryField(i), issued[i], found[i] });
    }
    return changes;
}

Result<EntryVerdict> VerifyEntry(IRegister& reg, const RecordFields& found)
{
    EntryVerdict verdict;
    Result<std::vector<IssuedRecord>> equal = reg.FindEqual(found);
    if (!equal)
        return equal.failure();
    if (!equal->empty()) {
        auto best = equal->begin();
        for (auto it = equal->begin(); it != equal->end(); ++it) {
            if (it->state != RecordState::kUnwritten) {
                best = it;
                break;
            }
        }
        verdict.verdict = Verdict::kIssued;
        verdict.record = std::move(*best);
        return verdict;
    }

    Result<std::vector<IssuedRecord>> similar = reg.FindSimilar(found, kSimilarLimit);
    if (!similar)
        return similar.failure();
    for (IssuedRecord& record : *similar) {
        std::vector<FieldChange> changes = FieldChanges(record.fields, found);
        const bool sameFeature
            = FieldOf(record.fields, EntryField::kFeature) == FieldOf(found, EntryField::kFeature);
        if (!sameFeature && changes.size() > kNearWithoutFeature)
            continue;
        // Newest first: an older record is taken only when it is nearer.
        if (!verdict.record || changes.size() < verdict.changes.size()) {
            verdict.verdict = Verdict::kChanged;
            verdict.record = std::move(record);
            verdict.changes = std::move(changes);
        }
    }
    return verdict;
}
