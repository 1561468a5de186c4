#include "platform/ui/OneLineEntry.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <utility>

#include "platform/text/CleanText.h"

namespace {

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

void CleanLineText(QString& text, int& cursor) {
    bool cleaned = false;
    QString clean = CleanText(text, TTextKind::Line, &cleaned);
    if (!cleaned) return;
    // The cleaned start of the text is the start of the cleaned text, so the cursor stays after
    // the characters it stood after.
    cursor = static_cast<int>(CleanText(text.left(cursor), TTextKind::Line).size());
    text = std::move(clean);
}

QValidator::State TOneLineValidator::validate(QString& input, int& pos) const {
    CleanLineText(input, pos);
    return Acceptable;
}

void KeepOneLine(QLineEdit* edit) {
    if (edit->validator() == nullptr) edit->setValidator(new TOneLineValidator(edit));
}

void InstallOneLineEntries() { qApp->installEventFilter(new TOneLineInstaller(qApp)); }
