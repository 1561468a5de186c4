#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "platform/ui/FileDialogs.h"

// Answers every file and folder chooser of the program in place of a person, for as long as it
// lives, and keeps what each was asked; the choosers that were there before are back when it goes.
class TScriptedFileDialogs {
public:
    // Every chooser gets `answer`; an empty one is a cancelled chooser. The test may change it
    // between choosers.
    explicit TScriptedFileDialogs(QString answer = {})
        : answer(std::move(answer)), previous_(SetFileDialogHandler([this](const TFileDialogRequest& r) {
              asked.push_back(r);
              return this->answer;
          })) {}
    ~TScriptedFileDialogs() { SetFileDialogHandler(std::move(previous_)); }
    TScriptedFileDialogs(const TScriptedFileDialogs&) = delete;
    TScriptedFileDialogs& operator=(const TScriptedFileDialogs&) = delete;

    QString answer;
    std::vector<TFileDialogRequest> asked;

private:
    TFileDialogHandler previous_;
};
