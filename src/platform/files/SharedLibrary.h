#pragma once

#include <QString>
#include <mutex>

// A system library that only a few of the program's functions need (web look-ups, zip archives,
// dBase tables), opened the first time one of them is called rather than when the program starts:
// the loader would otherwise map and link it, with every library it depends on in turn, at every
// start, for sessions that mostly never call it. A library that cannot be opened makes those
// functions report failure; it never keeps the program from starting. Once opened it stays open
// until the process ends, so a function taken from it stays valid.
class TSharedLibrary {
public:
    // soname: the name the library is installed under ("libzip.so.4"), as the build found it.
    explicit TSharedLibrary(const char* soname) : soname_(soname) {}
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    // Sets slot to the library's function of that name (null when the library or the function is
    // missing) and says whether there was one.
    template <class F>
    bool Bind(F*& slot, const char* name) {
        slot = reinterpret_cast<F*>(Symbol(name));
        return slot != nullptr;
    }
    // What the system said when the library or a function could not be found; empty until then.
    QString Error() const;

private:
    void* Symbol(const char* name);

    const char* soname_;
    std::once_flag opened_;
    void* handle_ = nullptr;
    mutable std::mutex errorLock_;
    QString error_;
};

// The table of functions T that bindAll(library, table) takes from the library, bound the first
// time it is asked for and kept for the process. Null when bindAll answers false, so no caller ever
// holds a table with some of its functions missing.
template <class T, class BindAll>
const T* LoadFunctions(TSharedLibrary& library, BindAll bindAll) {
    static T table;
    static const T* const loaded = bindAll(library, table) ? &table : nullptr;
    return loaded;
}
