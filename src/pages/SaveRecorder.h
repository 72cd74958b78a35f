// The window's Save recording what it writes: the entries of the licence
// window go into the register as pending before the file is written, and are
// confirmed once it is in place. A register that cannot record them leaves
// the choice to the user: write the file without recording it, or nothing.
#pragma once

#include "io/Result.h"
#include "license/SaveRecording.h"

#include <functional>
#include <memory>
#include <string>

class CLicenseBuilder;
class CWindowEntries;
class IDialogs;

// Where the register is, asked each time it is needed (the environment and
// the stored address may change while the window is open).
using RegisterLocator = std::function<Result<std::string>()>;

// The text of the button that writes the file all the same.
inline constexpr char kSaveWithoutRecording[] = "Save without recording";

class CSaveRecorder : public ISaveRecording {
public:
    CSaveRecorder(IDialogs& dialogs, const CLicenseBuilder& builder, const CWindowEntries& entries);
    ~CSaveRecorder() override;

    // Without a locator nothing is recorded.
    void SetLocator(RegisterLocator locator) { m_locate = std::move(locator); }

    // Called after each file that was written, recorded or not.
    void SetOnWritten(std::function<void()> onWritten) { m_onWritten = std::move(onWritten); }

    Result<void> BeforeWrite(const std::string& path, const std::string& text) override;
    void AfterWrite(bool written) override;

    struct Recording;

private:
    IDialogs& m_dialogs;
    const CLicenseBuilder& m_builder;
    const CWindowEntries& m_entries;
    RegisterLocator m_locate;
    std::function<void()> m_onWritten;
    // The write recorded as pending, until the file is written or not.
    std::shared_ptr<Recording> m_recording;
};
