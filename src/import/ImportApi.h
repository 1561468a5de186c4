#pragma once

// What the program's shell uses of the import: its wizard. The windows behind it stay this
// subsystem's own.

// Opens the wizard; true when it refused to open.
bool ShowImportWizard();
