// What the builder's Save tells about the file it is about to write and has
// written, so that a caller can keep a record of what left the program: the
// record is made before the file appears and confirmed after.
#pragma once

#include "io/Result.h"

#include <string>

class ISaveRecording {
public:
    virtual ~ISaveRecording() = default;

    // The target at `path` was confirmed and `text` is about to be written
    // to it. A failure writes nothing: its reason is shown to the user, and
    // an empty reason means the user chose to write nothing.
    virtual Result<void> BeforeWrite(const std::string& path, const std::string& text) = 0;

    // After BeforeWrite succeeded: whether the file was written.
    virtual void AfterWrite(bool written) = 0;
};
