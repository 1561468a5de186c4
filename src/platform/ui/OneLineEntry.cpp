#include "platform/ui/OneLineEntry.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <utility>

#include "platform/text/CleanText.h"

namespace {

const char* const kOneLineProperty = "vnOneLine";

// Meets every widget as it is polished, which each one is before it is first shown.
class TOneLineInstaller : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish)
            if (auto* edit = qobject_cast<QLineEdit*>(watched)) KeepOneLine(edit);
        return false;
    }
};

}  // namespace

bool CleanLineText(QString& text, int& cursor) {
    bool cleaned = false;
    QString clean = CleanText(text, TTextKind::Line, &cleaned);
    if (!cleaned) return false;
    // The cleaned start of the text is the start of the cleaned text, so the cursor stays after
    // the characters it stood after.
    cursor = static_cast<int>(CleanText(text.left(cursor), TTextKind::Line).size());
    text = std::move(clean);
    return true;
}

void KeepOneLine(QLineEdit* edit) {
    if (edit->validator() != nullptr || KeepsOneLine(edit)) return;
    edit->setProperty(kOneLineProperty, true);
    // Only the user's own changes come through textEdited; the entry's text is read rather than the
    // signal's, since an earlier handler (a code entry's capitals) may have set it anew.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] {
        QString text = edit->text();
        int cursor = edit->cursorPosition();
        if (!CleanLineText(text, cursor)) return;
        // setText would count the change as the program's own; it is the user's.
        edit->setText(text);
        edit->setCursorPosition(cursor);
        edit->setModified(true);
    });
}

bool KeepsOneLine(const QLineEdit* edit) { return edit->property(kOneLineProperty).toBool(); }

void InstallOneLineEntries() { qApp->installEventFilter(new TOneLineInstaller(qApp)); }
