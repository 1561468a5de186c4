#pragma once

// Memo texts keep CR LF line ends in the databases, as every station has always stored them; an
// edit control shows and gives back plain line breaks. Cards convert through these two, so a memo
// never gains a doubled or a lone line end on its way through a window.

#include <QString>

// The stored text as an edit control shows it.
QString MemoToEdit(QString stored);
// The text of an edit control as it is stored; line ends already stored as CR LF stay single.
QString MemoToStored(QString shown);
