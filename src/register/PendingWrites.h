// Settling the writes that a run recorded as pending and never confirmed:
// the run was killed, or failed, between recording its entries and putting
// its file in place. Once its process is gone, the file tells what became
// of them.
#pragma once

#include "io/Result.h"
#include "register/IRegister.h"

#include <cstddef>
#include <string>

// This process as a pending write names its writer: the host, and a token of
// the boot, the process id and the process's start time, so that a process
// id used again after the writer ended is not taken for the writer.
struct ProcessIdentity {
    std::string host;
    std::string token;
};

ProcessIdentity ThisProcess();

enum class WriterState {
    kAlive,
    kGone,
    kUnknown, // on another host: it cannot be asked
};

WriterState WriterStateOf(const PendingWrite& write, const ProcessIdentity& self);

struct SettledWrites {
    std::size_t issued = 0; // the file is there and holds every entry's lines
    std::size_t unwritten = 0; // it is not, or it does not hold them
    std::size_t unconfirmed = 0; // sent to standard output; nothing tells whether it left
};

// Settles every pending write whose process is gone; writes of live processes
// and of other hosts stay pending.
Result<SettledWrites> SettlePendingWrites(IRegister& reg, const ProcessIdentity& self);
