#pragma once

#include "core/PrintSource.h"

// What the program's shell uses of reports and data exchange: the print dialog and the hooks
// through which the lists reach it, backup and restore, and the transfer between stations. The
// windows behind them stay this subsystem's own.

// Opens the print dialog on the source: its module's reports, narrowed by its filter, printed from
// the tables it fills.
void ShowPrintDialog(const TPrintSource& source);
// Puts the print dialog, the XML export and the price-list print behind the lists' print hooks.
void InstallPrintHooks();

// The backup window (create true) or the restore window (create false), with the station's
// connections closed around it. True when it stopped before showing the window (no right, another
// station running, the lock file); the user has been told why. After a completed restore the
// program ends.
bool ShowBackupDialog(bool create);

// The handlers of "Exportovat na jiný počítač" and "Importovat z jiného počítače".
void PrenoNaJinyPCExportClick();
void PrenoNaJinyPCImportClick();
