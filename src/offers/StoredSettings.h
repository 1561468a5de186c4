#pragma once

#include <QString>

// The per-user choices of the offer windows, kept by setting number among the firm's short
// settings. Reading never fails: a value that is not there, or does not read, gives the fallback,
// so a damaged setting costs the user a choice and never a window.

// The stored text; empty when there is none.
QString StoredSetting(int number);
void StoreSetting(int number, const QString& value);
// A choice among `count` entries stored as its index; the first entry when none fits.
int StoredChoice(int number, int count);
// A yes or no as BoolToStoredText writes it.
bool StoredFlag(int number, bool fallback);
