#include "platform/ui/OneLineEntry.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>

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

void CleanEditedText(QLineEdit* edit) {
    const QString text = edit->text();
    bool cleaned = false;
    const QString clean = CleanText(text, TTextKind::Line, &cleaned);
    if (!cleaned) return;
    // The cleaned start of the text is the start of the cleaned text, so the cursor stays after
    // the characters it stood after.
    const int cursor = static_cast<int>(CleanText(text.left(edit->cursorPosition()), TTextKind::Line).size());
    // setText would count the change as the program's own; it is the user's.
    edit->setText(clean);
    edit->setCursorPosition(cursor);
    edit->setModified(true);
}

void KeepOneLine(QLineEdit* edit) {
    if (edit->validator() != nullptr || KeepsOneLine(edit)) return;
    edit->setProperty(kOneLineProperty, true);
    // Only the user's own changes come through textEdited; an earlier handler (a code entry's
    // capitals) may have set the text anew, and the entry's own text is what is cleaned.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { CleanEditedText(edit); });
}

bool KeepsOneLine(const QLineEdit* edit) { return edit->property(kOneLineProperty).toBool(); }

void InstallOneLineEntries() { qApp->installEventFilter(new TOneLineInstaller(qApp)); }
