#pragma once

#include <QString>
#include <array>

#include "core/DataFolder.h"
#include "core/Locks.h"
#include "core/Session.h"

// Keeps the program-wide folders, firm, start-up flags and change-stamp memory as they were
// before a test and puts them back after it, so that no test leans on what an earlier one left
// behind and the tests pass in any order.
class TProgramStateGuard {
public:
    TProgramStateGuard()
        : programFolder_(Session().ProgramFolder),
          dataFolder_(Session().DataFolder),
          printFolder_(Session().PrintFolder),
          lockFolder_(Session().LockFolder),
          privateTempFolder_(Session().PrivateTempFolder),
          backupFolder_(Session().BackupFolder),
          currentFirm_(Session().CurrentFirm),
          runPrgFirst_(Session().RunPrgFirst),
          runPrgSetup_(Session().RunPrgSetup),
          builderMode_(Session().BuilderMode),
          stampsSuspended_(Session().ChangeStampsSuspended),
          lastSeenStamp_(Session().LastSeenStamp) {}
    ~TProgramStateGuard() {
        Session().ProgramFolder = programFolder_;
        Session().DataFolder = dataFolder_;
        Session().PrintFolder = printFolder_;
        Session().LockFolder = lockFolder_;
        Session().PrivateTempFolder = privateTempFolder_;
        Session().BackupFolder = backupFolder_;
        Session().CurrentFirm = currentFirm_;
        Session().RunPrgFirst = runPrgFirst_;
        Session().RunPrgSetup = runPrgSetup_;
        Session().BuilderMode = builderMode_;
        Session().ChangeStampsSuspended = stampsSuspended_;
        Session().LastSeenStamp = lastSeenStamp_;
    }
    TProgramStateGuard(const TProgramStateGuard&) = delete;
    TProgramStateGuard& operator=(const TProgramStateGuard&) = delete;

private:
    QString programFolder_, dataFolder_, printFolder_, lockFolder_, privateTempFolder_, backupFolder_;
    QString currentFirm_;
    bool runPrgFirst_, runPrgSetup_, builderMode_, stampsSuspended_;
    std::array<TDateTime, kStampedTableCount> lastSeenStamp_;
};
