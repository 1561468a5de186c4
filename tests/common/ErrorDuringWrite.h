#pragma once

#include "platform/db/ADOConnection.h"
#include "platform/ui/Dialogs.h"

// Passes every message on to the service it replaced, and notes whether the firm database held a
// write open while an error was on screen: every other station would wait on it meanwhile.
class TErrorDuringWrite final : public IDialogService {
public:
    explicit TErrorDuringWrite(TADOConnection& firm) : firm_(firm), next_(SetDialogService(this)) {}
    ~TErrorDuringWrite() override { SetDialogService(next_); }
    TErrorDuringWrite(const TErrorDuringWrite&) = delete;
    TErrorDuringWrite& operator=(const TErrorDuringWrite&) = delete;

    bool HeldOpen() const { return heldOpen_; }

    void Information(const QString& text) override { next_->Information(text); }
    void Warning(const QString& text) override { next_->Warning(text); }
    void Error(const QString& text) override {
        heldOpen_ = heldOpen_ || firm_.InTransaction();
        next_->Error(text);
    }
    bool Question(const QString& text) override { return next_->Question(text); }
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override {
        return next_->InputBox(caption, prompt, value);
    }

private:
    TADOConnection& firm_;
    IDialogService* next_;
    bool heldOpen_ = false;
};
