/*
 * Holds the run's one session, made on the first call to Session(), and marks the program as
 * ending before its end is requested.
 */
#include "core/Session.h"

#include <QCoreApplication>

void QuitApplication() { QCoreApplication::quit(); }

TSession& Session() {
    static TSession session;
    return session;
}

void TerminateProgram() {
    // The flag goes first, so anything run during RequestTermination already sees
    // ProgramTerminating() as true.
    Session().Terminating = true;
    Session().RequestTermination();
}

bool ProgramTerminating() { return Session().Terminating; }

void ResetProgramTermination() { Session().Terminating = false; }
