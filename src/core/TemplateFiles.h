#pragma once

#include <QString>

// The database templates in the program folder's "Res/" and their copying to a new database. The
// program only copies them; what builds them is not part of it, so the names live apart from the
// builder.
inline constexpr const char* kEmptyFirmTemplate = "0001.res";
inline constexpr const char* kMainTemplate = "0002.res";
inline constexpr const char* kDemoFirmTemplate = "0003.res";

inline constexpr const char* kTemplateMissingText =
    "Nebyl nalezen zdrojový soubor %1 Proveďte reinstalaci programu!";
inline constexpr const char* kTemplateCopyFailedText = "Při kopírování souboru %1 na %2 došlo k chybě.";
inline constexpr const char* kTemplateDamagedText =
    "Zdrojový soubor %1 je poškozený. Proveďte reinstalaci programu!";

// What copying a template came to.
enum class TTemplateCopy {
    Copied,
    // A file stood at the target already and is left as it is; nothing was copied. Whether it is
    // the database the caller wanted is the caller's to tell.
    Existing,
    Failed,  // the template is missing or the copy is not there; the user has been told which
};

// The template of the name in the program folder's "Res/".
QString DatabaseTemplatePath(const QString& templateName);

// Copies the template of the name from "Res/" to target, a database file that does not exist yet: an
// existing file is never overwritten. A working window is hidden before the user is told of a
// failure, so that the message is not left behind it.
[[nodiscard]] TTemplateCopy CopyDatabaseTemplate(const QString& templateName, const QString& target);
