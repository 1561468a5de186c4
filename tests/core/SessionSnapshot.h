#pragma once

#include "core/FirmSettings.h"
#include "core/Session.h"

// The run's state and the firm's settings as they were when it was made, put back when it goes. Every
// test of the programs from core up runs inside two of them (one per suite, one per test), so that no
// test sees what an earlier one left and the tests pass in any order.
class TSessionSnapshot {
public:
    TSessionSnapshot() : session_(Session()), firm_(FirmSettings()) {}
    ~TSessionSnapshot() {
        Session() = session_;
        FirmSettings() = firm_;
    }
    TSessionSnapshot(const TSessionSnapshot&) = delete;
    TSessionSnapshot& operator=(const TSessionSnapshot&) = delete;

private:
    const TSession session_;
    const TFirmSettings firm_;
};
