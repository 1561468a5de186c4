// Zip archives through libzip. Writing goes through the library's own temporary file, so a failed
// or cancelled archive never replaces an existing one; reading checks every member name first, so
// a crafted archive writes nothing at all.
#include "platform/files/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <limits>
#include <memory>

#include "platform/files/FileUtils.h"
#include "platform/files/SharedLibrary.h"
#include "platform/files/SharedWrite.h"

namespace {

constexpr zip_uint32_t kHighestLevel = 9;
constexpr double kProgressStep = 0.01;
constexpr qint64 kReadChunk = 1 << 16;
// The library writes an archive under its name with a dot and this many small letters or digits of
// its own, made anew with each archive, and gives it the archive's name once it is whole.
constexpr qsizetype kUnfinishedSuffixSize = 6;

void SetError(TZipError* error, int code, const QString& message) {
    if (!error) return;
    error->code = code;
    error->message = message;
}

// What the user reads of an archive error. The library's own texts are English, so its codes are
// told in Czech here; the code stays in TZipError for whoever must tell them apart.
const char* const kCancelled = "Operace byla přerušena.";
const char* const kNotWritten = "Soubor %1 se nepodařilo zapsat.";
const char* const kNoLibrary = "Knihovnu pro práci s archivy ZIP se nepodařilo načíst.";
const char* const kLibraryFailed = "Při práci s archivem ZIP došlo k chybě (kód %1).";
const char* const kArchiveNotWritten = "Archiv ZIP se nepodařilo zapsat.";
const char* const kDiskFull = "Archiv ZIP se nepodařilo zapsat - na disku není dost volného místa.";
const char* const kSourceNotRead = "Při čtení souboru ukládaného do archivu ZIP došlo k chybě.";
const char* const kSourceMissing = "Soubor %1 neexistuje.";
const char* const kSourceUnreadable = "Soubor %1 nelze přečíst.";
const char* const kTooLarge = "Archiv ZIP je poškozený - soubor %1 je větší, než může být.";

QString LibraryErrorText(int code) {
    switch (code) {
        case ZIP_ER_NOZIP:
            return QString::fromUtf8("Soubor není archivem ZIP.");
        case ZIP_ER_CRC:
        case ZIP_ER_ZLIB:
        case ZIP_ER_EOF:
        case ZIP_ER_INCONS:
        case ZIP_ER_COMPRESSED_DATA:
            return QString::fromUtf8("Archiv ZIP je poškozený.");
        case ZIP_ER_OPEN:
        case ZIP_ER_NOENT:
            return QString::fromUtf8("Archiv ZIP nelze otevřít.");
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
        case ZIP_ER_TELL:
            return QString::fromUtf8("Při čtení archivu ZIP došlo k chybě.");
        case ZIP_ER_WRITE:
        case ZIP_ER_CLOSE:
        case ZIP_ER_RENAME:
        case ZIP_ER_TMPOPEN:
        case ZIP_ER_REMOVE:
            return QString::fromUtf8(kArchiveNotWritten);
        case ZIP_ER_EXISTS:
            return QString::fromUtf8("Archiv ZIP již existuje.");
        case ZIP_ER_MEMORY:
            return QString::fromUtf8("Pro práci s archivem ZIP není dostatek paměti.");
        case ZIP_ER_MULTIDISK:
        case ZIP_ER_COMPNOTSUPP:
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
            return QString::fromUtf8(
                "Archiv ZIP je rozdělený, šifrovaný nebo komprimovaný způsobem, který program "
                "nepodporuje.");
        case ZIP_ER_RDONLY:
            return QString::fromUtf8("Archiv ZIP je jen pro čtení.");
        case ZIP_ER_CANCELLED:
            return QString::fromUtf8(kCancelled);
        default:
            return QString::fromUtf8(kLibraryFailed).arg(code);
    }
}

// The functions of libzip the archives need, taken from the library when the first archive is
// opened; null when it cannot be loaded, and every operation then fails with kZipErrorLibrary.
struct TZipFunctions {
    decltype(&zip_close) close = nullptr;
    decltype(&zip_discard) discard = nullptr;
    decltype(&zip_error_code_system) error_code_system = nullptr;
    decltype(&zip_error_code_zip) error_code_zip = nullptr;
    decltype(&zip_error_fini) error_fini = nullptr;
    decltype(&zip_error_init_with_code) error_init_with_code = nullptr;
    decltype(&zip_error_strerror) error_strerror = nullptr;
    decltype(&zip_error_system_type) error_system_type = nullptr;
    decltype(&zip_fclose) fclose = nullptr;
    decltype(&zip_file_add) file_add = nullptr;
    decltype(&zip_file_get_error) file_get_error = nullptr;
    decltype(&zip_fopen_index) fopen_index = nullptr;
    decltype(&zip_fread) fread = nullptr;
    decltype(&zip_get_error) get_error = nullptr;
    decltype(&zip_get_name) get_name = nullptr;
    decltype(&zip_get_num_entries) get_num_entries = nullptr;
    decltype(&zip_open) open = nullptr;
    decltype(&zip_register_cancel_callback_with_state) register_cancel_callback_with_state = nullptr;
    decltype(&zip_register_progress_callback_with_state) register_progress_callback_with_state = nullptr;
    decltype(&zip_set_file_compression) set_file_compression = nullptr;
    decltype(&zip_source_file) source_file = nullptr;
    decltype(&zip_source_free) source_free = nullptr;
    decltype(&zip_source_function) source_function = nullptr;
    decltype(&zip_stat_index) stat_index = nullptr;
};

TSharedLibrary& ZipLibrary() {
    static TSharedLibrary library(VN_LIBZIP_SONAME);
    return library;
}

const TZipFunctions* Zip() {
    return LoadFunctions<TZipFunctions>(ZipLibrary(), [](TSharedLibrary& lib, TZipFunctions& f) {
        return lib.Bind(f.close, "zip_close") && lib.Bind(f.discard, "zip_discard") &&
               lib.Bind(f.error_code_system, "zip_error_code_system") &&
               lib.Bind(f.error_code_zip, "zip_error_code_zip") && lib.Bind(f.error_fini, "zip_error_fini") &&
               lib.Bind(f.error_init_with_code, "zip_error_init_with_code") &&
               lib.Bind(f.error_strerror, "zip_error_strerror") &&
               lib.Bind(f.error_system_type, "zip_error_system_type") && lib.Bind(f.fclose, "zip_fclose") &&
               lib.Bind(f.file_add, "zip_file_add") && lib.Bind(f.file_get_error, "zip_file_get_error") &&
               lib.Bind(f.fopen_index, "zip_fopen_index") && lib.Bind(f.fread, "zip_fread") &&
               lib.Bind(f.get_error, "zip_get_error") && lib.Bind(f.get_name, "zip_get_name") &&
               lib.Bind(f.get_num_entries, "zip_get_num_entries") && lib.Bind(f.open, "zip_open") &&
               lib.Bind(f.register_cancel_callback_with_state, "zip_register_cancel_callback_with_state") &&
               lib.Bind(f.register_progress_callback_with_state,
                        "zip_register_progress_callback_with_state") &&
               lib.Bind(f.set_file_compression, "zip_set_file_compression") &&
               lib.Bind(f.source_file, "zip_source_file") && lib.Bind(f.source_free, "zip_source_free") &&
               lib.Bind(f.source_function, "zip_source_function") && lib.Bind(f.stat_index, "zip_stat_index");
    });
}

// False, with the reason in error, when the library is missing.
bool ZipAvailable(TZipError* error) {
    if (Zip()) return true;
    SetError(error, kZipErrorLibrary, QString::fromUtf8(kNoLibrary));
    return false;
}

void SetLibraryError(TZipError* error, zip_error_t* ze) {
    const int code = Zip()->error_code_zip(ze);
    SetError(error, code, LibraryErrorText(code));
}

// Writing an archive, the library keeps what it writes in a buffer and sends it out when it moves
// back to complete a header, so a write that fails may come back as a failed seek or tell. Every
// failure but the read of a member's file is therefore one of writing, and the system's own code
// tells whether the disk (or the user's share of it) is full.
void SetWriteError(TZipError* error, zip_error_t* ze) {
    const int code = Zip()->error_code_zip(ze);
    const int system = Zip()->error_system_type(ze) == ZIP_ET_SYS ? Zip()->error_code_system(ze) : 0;
    if (system == ENOSPC || system == EDQUOT) {
        SetError(error, code, QString::fromUtf8(kDiskFull));
        return;
    }
    switch (code) {
        case ZIP_ER_WRITE:
        case ZIP_ER_SEEK:
        case ZIP_ER_TELL:
        case ZIP_ER_CLOSE:
        case ZIP_ER_RENAME:
        case ZIP_ER_TMPOPEN:
        case ZIP_ER_REMOVE:
            SetError(error, code, QString::fromUtf8(kArchiveNotWritten));
            break;
        case ZIP_ER_READ:
            SetError(error, code, QString::fromUtf8(kSourceNotRead));
            break;
        default:
            SetError(error, code, LibraryErrorText(code));
    }
}

// A member's file reached by the walk from its root each time the library needs it, and read through
// the descriptor that walk opened: a folder swapped for a link after the member was chosen is then
// refused, never followed.
struct TWalkedSource {
    QString path;
    QString root;
    QString* unreadable;  // names the first file that could not be reached
    int fd = -1;
    int error = 0;

    ~TWalkedSource() { Close(); }
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    zip_int64_t Fail(int systemError) {
        error = systemError ? systemError : EIO;
        if (unreadable->isEmpty()) *unreadable = path;
        return -1;
    }
};

zip_int64_t WalkedSourceCall(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* s = static_cast<TWalkedSource*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            s->Close();
            s->fd = OpenFileUnder(s->path, s->root);
            return s->fd < 0 ? s->Fail(errno) : 0;
        case ZIP_SOURCE_READ: {
            ssize_t n;
            do {
                n = ::read(s->fd, data, size_t(length));
            } while (n < 0 && errno == EINTR);
            return n < 0 ? s->Fail(errno) : zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE:
            s->Close();
            return 0;
        case ZIP_SOURCE_STAT: {
            // Asked before the file is opened too: the walk is made for the answer alone.
            const int fd = s->fd >= 0 ? s->fd : OpenFileUnder(s->path, s->root);
            struct stat st {};
            const bool known = fd >= 0 && ::fstat(fd, &st) == 0;
            const int statError = errno;
            if (fd >= 0 && fd != s->fd) ::close(fd);
            if (!known) return s->Fail(statError);
            auto* out = static_cast<zip_stat_t*>(data);
            out->size = zip_uint64_t(st.st_size);
            out->mtime = st.st_mtime;
            out->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: {
            auto* codes = static_cast<int*>(data);
            codes[0] = ZIP_ER_READ;
            codes[1] = s->error;
            return 2 * sizeof(int);
        }
        case ZIP_SOURCE_FREE:
            delete s;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_OPEN) |
                   ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_READ) |
                   ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_CLOSE) |
                   ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_STAT) |
                   ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ERROR) |
                   ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_FREE) |
                   ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_SUPPORTS);
        default:
            s->error = 0;
            return -1;
    }
}

zip_source_t* MemberSource(zip_t* za, const TZipMember& member, QString& unreadable) {
    if (member.root.isEmpty())
        return Zip()->source_file(za, QFile::encodeName(member.path).constData(), 0, -1);
    auto* state = new TWalkedSource{member.path, member.root, &unreadable};
    zip_source_t* source = Zip()->source_function(za, WalkedSourceCall, state);
    if (!source) delete state;
    return source;
}

// The library opens a member's file only while it writes the archive, and then says no more than
// that a read failed; looked at first, the file can be named.
bool SourcesReadable(const QList<TZipMember>& members, TZipError* error) {
    for (const TZipMember& member : members) {
        const QString shown = QDir::toNativeSeparators(member.path);
        if (!member.root.isEmpty()) {
            if (TFd(OpenFileUnder(member.path, member.root)).Get() < 0) {
                // Only the words depend on this look: nothing is read on it.
                const char* const text = NameTaken(member.path) ? kSourceUnreadable : kSourceMissing;
                SetError(error, kZipErrorSource, QString::fromUtf8(text).arg(shown));
                return false;
            }
            continue;
        }
        if (!QFileInfo(member.path).isFile()) {
            SetError(error, kZipErrorSource, QString::fromUtf8(kSourceMissing).arg(shown));
            return false;
        }
        QFile file(member.path);
        if (!file.open(QIODevice::ReadOnly)) {
            SetError(error, kZipErrorSource, QString::fromUtf8(kSourceUnreadable).arg(shown));
            return false;
        }
    }
    return true;
}

void SetOpenError(TZipError* error, int code) {
    zip_error_t ze;
    Zip()->error_init_with_code(&ze, code);
    SetLibraryError(error, &ze);
    Zip()->error_fini(&ze);
}

struct TArchiveCloser {
    void operator()(zip_t* za) const { Zip()->discard(za); }
};
using TArchive = std::unique_ptr<zip_t, TArchiveCloser>;

TArchive OpenForReading(const QString& archive, TZipError* error) {
    if (!ZipAvailable(error)) return TArchive();
    int code = 0;
    zip_t* za = Zip()->open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
    if (!za) SetOpenError(error, code);
    return TArchive(za);
}

struct TProgressState {
    const TZipProgress* progress;
    bool cancelled = false;
};

void OnProgress(zip_t*, double done, void* state) {
    auto* s = static_cast<TProgressState*>(state);
    if (*s->progress && !(*s->progress)(int(done * 100.0))) s->cancelled = true;
}

int OnCancel(zip_t*, void* state) { return static_cast<TProgressState*>(state)->cancelled ? 1 : 0; }

bool MatchesAny(const QString& name, const QList<QRegularExpression>& masks) {
    if (masks.isEmpty()) return true;
    for (const QRegularExpression& mask : masks)
        if (mask.match(name).hasMatch()) return true;
    return false;
}

QList<QRegularExpression> CompileMasks(const QStringList& masks) {
    QList<QRegularExpression> compiled;
    for (const QString& mask : masks)
        compiled.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(mask),
                                           QRegularExpression::CaseInsensitiveOption));
    return compiled;
}

// Copies one member into its file; the file appears only when the member was read whole. No more
// than `maxSize` bytes (when it is not kZipAnySize) are ever unpacked: the size an archive states
// is the archive's word, not a bound.
bool ExtractOne(zip_t* za, zip_uint64_t index, const QString& name, const QString& root,
                const QString& target, qint64 maxSize, TZipError* error) {
    zip_file_t* zf = Zip()->fopen_index(za, index, 0);
    if (!zf) {
        SetLibraryError(error, Zip()->get_error(za));
        return false;
    }
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(zf, Zip()->fclose);
    // The folder given is the caller's; below it nothing planted there is followed, and a link at
    // a member's name is replaced, never written through.
    QDir().mkpath(root);
    TPlacedFile out(target, root);
    if (!out.Open(true)) {
        SetError(error, kZipErrorWrite, QString::fromUtf8(kNotWritten).arg(QDir::toNativeSeparators(target)));
        return false;
    }
    QByteArray buffer(kReadChunk, Qt::Uninitialized);
    qint64 written = 0;
    for (;;) {
        // One byte beyond the limit is enough to know it is passed.
        const qint64 want =
            maxSize == kZipAnySize ? buffer.size() : qMin<qint64>(buffer.size(), maxSize - written + 1);
        const zip_int64_t got = Zip()->fread(zf, buffer.data(), zip_uint64_t(want));
        if (got < 0) {
            SetLibraryError(error, Zip()->file_get_error(zf));
            return false;
        }
        if (got == 0) break;
        written += got;
        if (maxSize != kZipAnySize && written > maxSize) {
            SetError(error, kZipErrorTooLarge, QString::fromUtf8(kTooLarge).arg(name));
            return false;
        }
        if (!out.Write(buffer.constData(), got)) {
            SetError(error, kZipErrorWrite,
                     QString::fromUtf8(kNotWritten).arg(QDir::toNativeSeparators(target)));
            return false;
        }
    }
    if (!out.Commit()) {
        SetError(error, kZipErrorWrite, QString::fromUtf8(kNotWritten).arg(QDir::toNativeSeparators(target)));
        return false;
    }
    return true;
}

}  // namespace

QString ZipNameMask(const QString& name) {
    QString mask;
    mask.reserve(name.size());
    for (const QChar c : name) {
        // A character inside brackets is a set of one: the character itself.
        if (c == QLatin1Char('[') || c == QLatin1Char('*') || c == QLatin1Char('?'))
            mask += QLatin1Char('[') + c + QLatin1Char(']');
        else
            mask += c;
    }
    return mask;
}

bool ZipMemberNameIsSafe(const QString& name) {
    if (name.isEmpty()) return false;
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/'))) return false;
    // "C:x" is relative to a drive on Windows; such a name never belongs in our archives.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) return false;
    const QStringList steps = path.split(QLatin1Char('/'));
    for (const QString& step : steps)
        if (step == QLatin1String("..")) return false;
    return true;
}

bool ZipCreate(const QString& archive, const QList<TZipMember>& members, TZipError* error,
               const TZipProgress& progress) {
    if (!ZipAvailable(error) || !SourcesReadable(members, error)) return false;
    QString unreadable;
    int code = 0;
    zip_t* raw = Zip()->open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!raw) {
        SetOpenError(error, code);
        return false;
    }
    TArchive za(raw);
    for (const TZipMember& member : members) {
        zip_source_t* source = MemberSource(za.get(), member, unreadable);
        if (!source) {
            SetLibraryError(error, Zip()->get_error(za.get()));
            return false;
        }
        const zip_int64_t index = Zip()->file_add(za.get(), member.name.toUtf8().constData(), source,
                                                  ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            Zip()->source_free(source);
            SetLibraryError(error, Zip()->get_error(za.get()));
            return false;
        }
        if (Zip()->set_file_compression(za.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, kHighestLevel) < 0) {
            SetLibraryError(error, Zip()->get_error(za.get()));
            return false;
        }
    }
    TProgressState state{&progress};
    Zip()->register_progress_callback_with_state(za.get(), kProgressStep, OnProgress, nullptr, &state);
    Zip()->register_cancel_callback_with_state(za.get(), OnCancel, nullptr, &state);
    if (Zip()->close(za.get()) < 0) {
        if (state.cancelled)
            SetError(error, kZipErrorCancelled, QString::fromUtf8(kCancelled));
        else if (!unreadable.isEmpty())
            SetError(error, kZipErrorSource,
                     QString::fromUtf8(kSourceUnreadable).arg(QDir::toNativeSeparators(unreadable)));
        else
            SetWriteError(error, Zip()->get_error(za.get()));
        return false;  // the guard discards the half-written archive
    }
    // A successful close has freed the handle: the guard must not discard it again.
    static_cast<void>(za.release());
    SetError(error, 0, QString());
    return true;
}

QStringList ZipMemberNames(const QString& archive, TZipError* error) {
    TArchive za = OpenForReading(archive, error);
    if (!za) return {};
    QStringList names;
    const zip_int64_t count = Zip()->get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names.append(QString::fromUtf8(Zip()->get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS)));
    SetError(error, 0, QString());
    return names;
}

QList<TZipMemberSize> ZipMemberSizes(const QString& archive, TZipError* error) {
    TArchive za = OpenForReading(archive, error);
    if (!za) return {};
    QList<TZipMemberSize> members;
    const zip_int64_t count = Zip()->get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (Zip()->stat_index(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) < 0) {
            SetLibraryError(error, Zip()->get_error(za.get()));
            return {};
        }
        // A size past what a signed number holds is no size a caller can allow.
        const qint64 size = st.size > zip_uint64_t(std::numeric_limits<qint64>::max())
                                ? std::numeric_limits<qint64>::max()
                                : qint64(st.size);
        members.append({QString::fromUtf8(st.name), size});
    }
    SetError(error, 0, QString());
    return members;
}

int ZipExtract(const QString& archive, const QString& folder, const QStringList& masks, TZipError* error,
               const TZipProgress& progress, qint64 maxSize) {
    TArchive za = OpenForReading(archive, error);
    if (!za) return -1;
    const QList<QRegularExpression> compiled = CompileMasks(masks);
    struct TPick {
        zip_uint64_t index;
        QString name;
        zip_uint64_t size;
    };
    QList<TPick> picks;
    zip_uint64_t total = 0;
    const zip_int64_t count = Zip()->get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (Zip()->stat_index(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) < 0) {
            SetLibraryError(error, Zip()->get_error(za.get()));
            return -1;
        }
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/')) || !MatchesAny(name, compiled)) continue;
        if (!ZipMemberNameIsSafe(name)) {
            SetError(error, kZipErrorUnsafeName, QString::fromUtf8(kZipUnsafeNameText).arg(name));
            return -1;
        }
        if (maxSize != kZipAnySize && st.size > zip_uint64_t(maxSize)) {
            SetError(error, kZipErrorTooLarge, QString::fromUtf8(kTooLarge).arg(name));
            return -1;
        }
        picks.append({zip_uint64_t(i), name, st.size});
        total += st.size;
    }
    const QString base = QDir(folder).absolutePath() + QLatin1Char('/');
    zip_uint64_t done = 0;
    for (const TPick& pick : picks) {
        if (progress && !progress(total ? int(done * 100 / total) : 0)) {
            SetError(error, kZipErrorCancelled, QString::fromUtf8(kCancelled));
            return -1;
        }
        QString relative = pick.name;
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!ExtractOne(za.get(), pick.index, pick.name, base, base + relative, maxSize, error)) return -1;
        done += pick.size;
    }
    if (progress) progress(100);
    SetError(error, 0, QString());
    return int(picks.size());
}

namespace {

// Whether the name is one the library gives an archive it is still writing.
bool IsUnfinishedName(const QByteArray& name, const QByteArray& archive) {
    if (name.size() != archive.size() + 1 + kUnfinishedSuffixSize || !name.startsWith(archive) ||
        name.at(archive.size()) != '.')
        return false;
    for (qsizetype i = archive.size() + 1; i < name.size(); ++i) {
        const char c = name.at(i);
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

}  // namespace

QStringList RemoveUnfinishedArchives(const QString& archive) {
    const QFileInfo info(archive);
    const QByteArray folderName = QFile::encodeName(info.absolutePath());
    const QByteArray archiveName = QFile::encodeName(info.fileName());
    const int folder = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return {};
    QStringList removed;
    for (const QByteArray& name : NamesInFolder(folder)) {
        struct stat st {};
        if (!IsUnfinishedName(name, archiveName) ||
            ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(folder, name.constData(), 0) == 0)
            removed.append(QDir(info.absolutePath()).filePath(QFile::decodeName(name)));
    }
    ::close(folder);
    return removed;
}
