#include "widgets/FormKit.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <utility>

#include "platform/ui/Dialogs.h"
#include "widgets/VnDBGrids.h"

namespace {

const char* const kCodeMissing = "Musíte zadat zkratku.";

}  // namespace

TFormDialog::TFormDialog(QWidget* parent) : TVnDialog(parent) {}

void TFormDialog::AcceptIfEnabled(QPushButton* okButton) {
    if (okButton && okButton->isEnabled()) done(kResultOk);
}

QPushButton* AddButton(QWidget* window, QBoxLayout* layout, const char* name, const QString& text,
                       const QKeySequence& key, const QString& hint) {
    auto* button = new QPushButton(text, window);
    button->setObjectName(name);
    button->setAutoDefault(false);
    if (!hint.isEmpty()) button->setToolTip(hint);
    if (layout) layout->addWidget(button);
    if (!key.isEmpty()) {
        auto* shortcut = new QShortcut(key, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isVisible() && button->isEnabled()) button->click();
        });
    }
    return button;
}

TVnDBGrid* MakeListGrid(QWidget* parent, const char* name, TDataSource* source,
                        const std::vector<std::pair<QString, QString>>& columns) {
    auto* grid = new TVnDBGrid(parent);
    grid->setObjectName(name);
    grid->SetOptions((kDefaultDBGridOptions & ~(dgEditing | dgConfirmDelete)) | dgRowSelect |
                     dgAlwaysShowSelection);
    grid->SetReadOnly(true);
    grid->SetDataSource(source);
    for (const auto& [field, title] : columns) {
        TColumn* column = grid->Columns().AddColumn();
        column->SetFieldName(field);
        column->Title()->SetCaption(title);
    }
    return grid;
}

QComboBox* Choice(QWidget* parent, const char* name, const QStringList& texts) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(texts);
    return box;
}

void OnEnterKey(TVnDBGrid* grid, std::function<void()> action) {
    grid->OnKeyDown = [action = std::move(action)](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            action();
        }
    };
}

QString CheckedCode(QPushButton* okButton, QLineEdit* codeEdit) {
    if (!okButton->isEnabled()) return QString();
    const QString code = codeEdit->text().trimmed();
    codeEdit->setText(code);
    if (code.isEmpty()) ShowInformation(QString::fromUtf8(kCodeMissing));
    return code;
}

void MakeCodeEdit(QLineEdit* edit, int maxLength) {
    edit->setMaxLength(maxLength);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
}
