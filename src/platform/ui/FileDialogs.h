#pragma once

#include <QString>
#include <functional>

class QWidget;

// Every file and folder chooser of the program opens through here, so that a test answers it in
// place of a person and no window of the program calls the file dialog itself.

enum class TFileDialogKind { Open, Save, Folder };

struct TFileDialogRequest {
    TFileDialogKind Kind = TFileDialogKind::Open;
    QWidget* Parent = nullptr;
    QString Title;
    // The folder it starts in, or the file it proposes.
    QString Start;
    // As the dialog takes it: "Text (*.a *.b);;Text (*.*)". Folders have none.
    QString Filter;
    // Put after a typed name that has no suffix of its own.
    QString DefaultSuffix;
    // The chooser only chooses: no renaming or deleting from inside it.
    bool ReadOnly = false;
};

// The chosen path, or empty when the user cancelled.
[[nodiscard]] QString RunFileDialog(const TFileDialogRequest& request);

[[nodiscard]] QString OpenFileDialog(QWidget* parent, const QString& title, const QString& start,
                                     const QString& filter);
[[nodiscard]] QString SaveFileDialog(QWidget* parent, const QString& title, const QString& start,
                                     const QString& filter, const QString& defaultSuffix = {});
[[nodiscard]] QString FolderDialog(QWidget* parent, const QString& title, const QString& start);

// Answers every chooser in place of the real ones (an empty handler brings them back) and hands back
// the handler it replaced.
using TFileDialogHandler = std::function<QString(const TFileDialogRequest&)>;
TFileDialogHandler SetFileDialogHandler(TFileDialogHandler handler);

// A filter of "text|patterns|text|patterns" pairs, the patterns apart by ";", as the dialog takes it.
// The text's own bracket, if it has one, gives way to the patterns, which are what the dialog matches.
[[nodiscard]] QString FileDialogFilter(const QString& filter);
