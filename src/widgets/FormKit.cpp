#include "widgets/FormKit.h"

#include <QBoxLayout>
#include <QCheckBox>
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

QPushButton* AddStandardButton(QWidget* window, QBoxLayout* layout, TStandardButton kind,
                               const QString& hint) {
    struct TLook {
        const char* name;
        const char* text;
        const char* key;
    };
    static const TLook kLooks[] = {
        {"btnOK", "OK", ""},
        {"btnStorno", "Storno", ""},
        {"btnPridat", "Přidat", "Alt+P"},
        {"btnOpravit", "Opravit", "Alt+O"},
        {"btnVyjmout", "Vyjmout", ""},
        {"btnObnovit", "Obnovit", ""},
        {"btnKopirovat", "Kopírovat", ""},
    };
    const TLook& look = kLooks[static_cast<int>(kind)];
    return AddButton(window, layout, look.name, QString::fromUtf8(look.text), QKeySequence(look.key), hint);
}

std::tuple<QPushButton*, QPushButton*, QPushButton*, QPushButton*, QPushButton*, QPushButton*>
AddCodeListColumn(QWidget* window, QBoxLayout* layout) {
    QPushButton* ok = AddStandardButton(window, layout, TStandardButton::OK);
    QPushButton* storno = AddStandardButton(window, layout, TStandardButton::Storno);
    layout->addSpacing(kButtonGroupGap);
    QPushButton* pridat = AddStandardButton(window, layout, TStandardButton::Pridat);
    QPushButton* opravit = AddStandardButton(window, layout, TStandardButton::Opravit);
    QPushButton* vyjmout = AddStandardButton(window, layout, TStandardButton::Vyjmout);
    QPushButton* obnovit = AddStandardButton(window, layout, TStandardButton::Obnovit);
    return {ok, storno, pridat, opravit, vyjmout, obnovit};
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

QLineEdit* TextEntry(QWidget* parent, const char* name, int maxLength, const QString& hint) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (maxLength > 0) edit->setMaxLength(maxLength);
    if (!hint.isEmpty()) edit->setToolTip(hint);
    return edit;
}

QCheckBox* CheckOption(QWidget* parent, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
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
