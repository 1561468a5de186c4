#include "core/Session.h"

#include <QCoreApplication>

void QuitApplication() { QCoreApplication::quit(); }

TSession& Session() {
    static TSession session;
    return session;
}
