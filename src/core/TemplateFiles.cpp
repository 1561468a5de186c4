#include "core/TemplateFiles.h"

#include "core/DataFolder.h"
#include "core/Session.h"
#include "core/Working.h"
#include "platform/files/FileUtils.h"
#include "platform/ui/Dialogs.h"

QString DatabaseTemplatePath(const QString& templateName) {
    return Session().ProgramFolder + "Res/" + templateName;
}

TTemplateCopy CopyDatabaseTemplate(const QString& templateName, const QString& target) {
    const QString templatePath = DatabaseTemplatePath(templateName);
    if (!FileExists(templatePath)) {
        ShowWorking(false);
        ShowError(QString::fromUtf8(kTemplateMissingText).arg(templatePath));
        return TTemplateCopy::Failed;
    }
    // A file there already, or one another station put there meanwhile, is never overwritten; what
    // it is only the caller can tell.
    if (FileExists(target)) return TTemplateCopy::Existing;
    // Put in place only where nothing stands: a link planted at the name, dangling into a folder of
    // the user's, fails the copy instead of receiving a database.
    TCopyOptions options;
    options.TargetRoot = SharedRootOf(target);
    options.Place = TPlaceMode::NoReplace;
    if (CopyFileSafely(templatePath, target, options)) return TTemplateCopy::Copied;
    if (FileExists(target)) return TTemplateCopy::Existing;
    ShowWorking(false);
    ShowError(QString::fromUtf8(kTemplateCopyFailedText).arg(templatePath, target));
    return TTemplateCopy::Failed;
}
