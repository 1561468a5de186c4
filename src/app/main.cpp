#include "app/Main.h"

#include <QThreadPool>

#include "app/About.h"
#include "app/Startup.h"
#include "platform/ui/Application.h"
#include "platform/ui/FocusedWheel.h"
#include "platform/ui/OneLineEntry.h"

// No display name is set: the window system would append it to every caption ("Dotaz — Varnobis").
// The application name alone names the user's folders the program keeps its files in
// (~/.config/Varnobis/, ~/.local/share/Varnobis/); no organisation name is set, as it would add a
// level above them.
int main(int argc, char* argv[]) {
    TVnApplication app(argc, argv);
    // Qt hands large fills to its global thread pool, which starts a thread per core at the first
    // paint of the main window; on a busy station starting them held the first picture up more
    // than splitting the fills saves. The program itself runs nothing on the pool.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    app.setApplicationName(QString::fromUtf8(kApplicationTitle));
    // Every window's icon, and the one the desktop shows for the running program.
    app.setWindowIcon(ProgramIcon());
    // The desktop finds the program's menu entry (name, icon) by this name.
    app.setDesktopFileName(QStringLiteral("varnobis"));
    const auto qtInCzech = InstallQtTranslations();
    InstallOneLineEntries();
    InstallFocusedWheel();
    return RunProgram();
}
