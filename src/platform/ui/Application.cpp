#include "platform/ui/Application.h"

#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>

#include "platform/data/DataSetError.h"
#include "platform/db/DatabaseError.h"
#include "platform/text/Currency.h"
#include "platform/ui/NumericEntry.h"
#include "platform/ui/UserError.h"

namespace {
const char* const kUnknownError = "Neznámá chyba.";
const char* const kDatabaseError = "Při práci s databází došlo k chybě: %1";
const char* const kProgramError = "V programu došlo k neočekávané chybě, akce nebyla dokončena.";

// The cause of an error shown in Czech goes to the program's log, in whatever words it came.
void LogCause(const char* cause) {
    qInfo().noquote() << QStringLiteral("Nezachycená chyba: %1").arg(QString::fromUtf8(cause));
}
}  // namespace

std::unique_ptr<QTranslator> InstallQtTranslations() {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::Czech), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

void ShowUncaughtException(const std::exception_ptr& error) {
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const EDatabaseError& e) {
        // The engine's own text is English and says nothing the user can act on.
        text = QString::fromUtf8(kDatabaseError).arg(DatabaseFailureText(e));
    } catch (const EAmountRange& e) {
        text = e.Text();
    } catch (const ENumberRefused& e) {
        text = e.Message();
    } catch (const EDataSetError& e) {
        // The data sets speak Czech of what the program asked of them.
        text = e.Message();
    } catch (const EUserError& e) {
        text = e.Message();
    } catch (const std::exception& e) {
        // Library and engine texts are English and name nothing the user can act on: the user
        // reads that the action failed, the log keeps what the text said.
        LogCause(e.what());
        text = QString::fromUtf8(kProgramError);
    } catch (...) {
        // Anything thrown that is not an exception object still must not end the program.
        text = QString::fromUtf8(kUnknownError);
    }
    ShowError(text);
}
