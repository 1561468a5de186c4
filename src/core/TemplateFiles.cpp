#include "core/TemplateFiles.h"

#include "core/Session.h"
#include "core/Working.h"
#include "platform/files/FileUtils.h"
#include "platform/ui/Dialogs.h"

TTemplateCopy CopyDatabaseTemplate(const QString& templateName, const QString& target) {
    const QString templatePath = Session().ProgramFolder + "Res/" + templateName;
    if (!FileExists(templatePath)) {
        ShowWorking(false);
        ShowError(QString::fromUtf8(kTemplateMissingText).arg(templatePath));
        return TTemplateCopy::Failed;
    }
    // An existing firm is never overwritten, and counts as copied.
    if (!CopyFileKeepDate(templatePath, target, true) && !FileExists(target)) {
        ShowWorking(false);
        ShowError(QString::fromUtf8(kTemplateCopyFailedText).arg(templatePath, target));
        return TTemplateCopy::Failed;
    }
    return TTemplateCopy::Copied;
}
