#include "platform/ui/OneLineEntry.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <algorithm>

#include "platform/text/CleanText.h"

namespace {

const char* const kOneLineProperty = "vnOneLine";

// The entry's text before its last change and as it stands now. Every change, the program's and the
// user's, comes through textChanged; only the user's through textEdited, which Qt may send before or
// after textChanged: so the text before the user's change is whichever of the two is not the text
// standing now.
class TOneLineRule : public QObject {
public:
    explicit TOneLineRule(QLineEdit* edit)
        : QObject(edit), edit_(edit), before_(edit->text()), now_(before_) {
        // Only the user's own changes come through textEdited; an earlier handler (a code entry's
        // capitals) may have set the text anew, and the entry's own text is what is cleaned.
        connect(edit, &QLineEdit::textChanged, this, [this] { Remember(); });
        connect(edit, &QLineEdit::textEdited, this, [this] { Clean(); });
    }

private:
    void Remember() {
        if (edit_->text() == now_) return;
        before_ = now_;
        now_ = edit_->text();
    }
    void Clean() { CleanEditedPart(edit_->text() == now_ ? before_ : now_); }
    void CleanEditedPart(const QString& before);

    QLineEdit* edit_;
    QString before_;
    QString now_;
};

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

// A character made of two halves is taken whole or not at all: cleaned from its second half on, the
// first would count as broken and go.
qsizetype WholeCharStart(const QString& text, qsizetype at) {
    return at > 0 && at < text.size() && text.at(at).isLowSurrogate() && text.at(at - 1).isHighSurrogate()
               ? at - 1
               : at;
}

}  // namespace

// What the user put in is what stands between the part the text still begins with and the part it
// still ends with; the end goes no further left than the cursor, which typing, pasting and dropping
// leave after what they put in. Only that part is cleaned: a stored tab before or after it stays.
void TOneLineRule::CleanEditedPart(const QString& before) {
    const QString text = edit_->text();
    const int cursor = edit_->cursorPosition();
    qsizetype tail = 0;
    const qsizetype maxTail = std::min<qsizetype>({before.size(), text.size(), text.size() - cursor});
    while (tail < maxTail && before.at(before.size() - 1 - tail) == text.at(text.size() - 1 - tail)) ++tail;
    qsizetype head = 0;
    const qsizetype maxHead = std::min(before.size(), text.size()) - tail;
    while (head < maxHead && before.at(head) == text.at(head)) ++head;
    head = WholeCharStart(text, head);
    const qsizetype end = WholeCharStart(text, text.size() - tail) == text.size() - tail
                              ? text.size() - tail
                              : text.size() - tail + 1;
    // A tab or a line break becomes a blank only where it parts words, so the part is cleaned as it
    // follows what stands before it.
    const QString after = head > 0 && !text.at(head - 1).isSpace() ? QStringLiteral("x") : QString();
    bool cleaned = false;
    const QString part =
        CleanText(after + text.mid(head, end - head), TTextKind::Line, &cleaned).mid(after.size());
    if (!cleaned) return;
    // The cleaned start of the part is the start of the cleaned part, so the cursor stays after the
    // characters it stood after.
    const qsizetype at =
        cursor <= head ? cursor
        : cursor >= end
            ? cursor - (end - head) + part.size()
            : head + CleanText(after + text.mid(head, cursor - head), TTextKind::Line).size() - after.size();
    // setText would count the change as the program's own; it is the user's.
    edit_->setText(text.left(head) + part + text.mid(end));
    edit_->setCursorPosition(static_cast<int>(at));
    edit_->setModified(true);
}

void KeepOneLine(QLineEdit* edit) {
    if (edit->validator() != nullptr || KeepsOneLine(edit)) return;
    edit->setProperty(kOneLineProperty, true);
    new TOneLineRule(edit);
}

bool KeepsOneLine(const QLineEdit* edit) { return edit->property(kOneLineProperty).toBool(); }

void InstallOneLineEntries() { qApp->installEventFilter(new TOneLineInstaller(qApp)); }
