#pragma once

#include <QString>
#include <stdexcept>

// An error whose message is written for the user, in Czech, naming what he can act on: the
// windows show it as it stands. Errors of libraries and of the engine are not these; their text
// goes to the program's log and the user reads a Czech sentence in its place.
class EUserError : public std::runtime_error {
public:
    explicit EUserError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};
