#pragma once

#include <QDir>

#include "common/TempDir.h"
#include "core/DataFolder.h"
#include "core/Locks.h"
#include "core/Session.h"

// A data folder with its lock folder for the firm "FIRMA", and the station's stamp memory wiped,
// so every test starts as a station that has seen no change yet.
class FirmFolderTest : public TempDirTest {
protected:
    void SetUp() override {
        Session().DataFolder = Folder();
        Session().LockFolder = Folder() + "LOCK/";
        QDir().mkpath(Session().LockFolder);
        Session().CurrentFirm = "FIRMA";
        Session().ChangeStampsSuspended = false;
        Session().LastSeenStamp = {0, 0, 0};
    }
};
