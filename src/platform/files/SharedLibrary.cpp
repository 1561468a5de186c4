/*
 * Opens the library on the first symbol asked for, and records a failed open or lookup under a
 * lock so that Error can read it from another thread.
 */
#include "platform/files/SharedLibrary.h"

#include <dlfcn.h>

void* TSharedLibrary::Symbol(const char* name) {
    // RTLD_LOCAL: the library's names stay its own and cannot stand in for another library's.
    std::call_once(opened_, [this] {
        handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const std::lock_guard<std::mutex> guard(errorLock_);
            error_ = QString::fromLocal8Bit(dlerror());
        }
    });
    // A failed open is never retried: the once flag is spent, so every later call answers null.
    if (!handle_) return nullptr;
    void* symbol = dlsym(handle_, name);
    if (!symbol) {
        const std::lock_guard<std::mutex> guard(errorLock_);
        error_ = QStringLiteral("%1: %2").arg(QString::fromLatin1(soname_), QString::fromLatin1(name));
    }
    return symbol;
}

QString TSharedLibrary::Error() const {
    const std::lock_guard<std::mutex> guard(errorLock_);
    return error_;
}
