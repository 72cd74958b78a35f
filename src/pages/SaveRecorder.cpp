// Recording the licence window's entries around its Save.
#include "pages/SaveRecorder.h"

#include "pages/OffThread.h"
#include "pages/RegisterAddress.h"
#include "pages/WindowEntries.h"
#include "register/RegisterLocation.h"
#include "ui/Dialogs.h"

#include <filesystem>
#include <utility>
#include <vector>

// The register and the recorder of one Save, which travel between the
// window's thread and the one that waits on the register, never used by
// both at once.
struct CSaveRecorder::Recording {
    std::unique_ptr<IRegister> reg;
    std::unique_ptr<CRegisterRecorder> recorder;
};

namespace {

using RecordingResult = Result<std::shared_ptr<CSaveRecorder::Recording>>;

// The customer of a licence file: its name without the extension.
std::string CustomerOfFile(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

// Opens the register and records `entries` for the file at `path` as
// pending, in one transaction. Runs away from the window's thread.
RecordingResult RecordPending(
    const std::string& location, const std::string& path, const std::vector<WindowEntry>& entries)
{
    auto recording = std::make_shared<CSaveRecorder::Recording>();
    Result<std::unique_ptr<IRegister>> opened = OpenRegister(location, RegisterAccess::kWrite);
    if (!opened)
        return opened.failure();
    recording->reg = std::move(*opened);
    recording->recorder = std::make_unique<CRegisterRecorder>(*recording->reg);
    CRegisterRecorder& recorder = *recording->recorder;
    if (Result<void> begun = recorder.Begin(path, CustomerOfFile(path)); !begun)
        return begun.failure();
    for (const WindowEntry& entry : entries) {
        const Result<std::int64_t> added = recorder.Add(
            entry.fields.View(), entry.lines, entry.renewal ? &*entry.renewal : nullptr);
        if (!added)
            return added.failure();
    }
    if (Result<RecordedEntries> pending = recorder.RecordPending(); !pending)
        return pending.failure();
    return recording;
}

// The question after a failed recording. The register is named as the
// failure names it, or by its location, never with a password.
std::string CannotRecordText(Failure failure, const std::string& location)
{
    failure.file = RegisterDisplayName(failure.file.empty() ? location : failure.file);
    if (failure.file.empty())
        failure.file = "the register";
    return "The entries of the license window cannot be recorded in the register, so the file "
           "has not been written.\n\n"
        + FailureText(failure) + "\n\nSave the file without recording its entries?";
}

} // namespace

CSaveRecorder::CSaveRecorder(
    IDialogs& dialogs, const CLicenseBuilder& builder, const CWindowEntries& entries)
    : m_dialogs(dialogs)
    , m_builder(builder)
    , m_entries(entries)
{
}

CSaveRecorder::~CSaveRecorder() = default;

Result<void> CSaveRecorder::BeforeWrite(const std::string& path, const std::string&)
{
    m_recording.reset();
    if (!m_locate)
        return {};
    std::vector<WindowEntry> entries = m_entries.Entries(m_builder);
    if (entries.empty())
        return {};

    const Result<std::string> location = m_locate();
    RecordingResult recorded = location
        ? WaitOffUiThread<RecordingResult>([where = *location, path, entries = std::move(entries)] {
              return RecordPending(where, path, entries);
          })
        : RecordingResult(location.failure());
    if (recorded) {
        m_recording = std::move(*recorded);
        return {};
    }
    const std::string text
        = CannotRecordText(std::move(recorded).failure(), location ? *location : std::string());
    if (m_dialogs.AskProceedOrCancel(text, kSaveWithoutRecording))
        return {};
    return Fail({});
}

void CSaveRecorder::AfterWrite(bool written)
{
    if (std::shared_ptr<Recording> recording = std::move(m_recording)) {
        // When the confirmation fails the entries stay pending, and the next
        // program that opens the register finds the file and settles them.
        (void)WaitOffUiThread<Result<void>>([recording, written] {
            Result<void> settled
                = written ? recording->recorder->Confirm() : recording->recorder->Abandon();
            // The connection goes on this thread too, which may wait for it.
            recording->recorder.reset();
            recording->reg.reset();
            return settled;
        });
    }
    if (written && m_onWritten)
        m_onWritten();
}
