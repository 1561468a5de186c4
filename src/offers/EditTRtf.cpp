/*
 * Builds the rich-text dialog "Editor" and the bold, italic, underline and font actions that act
 * on a QTextEdit. AddRichTextTools puts the actions on a tool bar in the caller's layout and wires
 * each one to the edit, so any window with a QTextEdit can reuse it. The dialog's layout holds,
 * from top to bottom, the OK/Storno bar, that tool bar and the stretching edit. EditRichText loads
 * a text into a fresh dialog and writes RTF back only when the user confirms.
 */
#include "offers/EditTRtf.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/CommonUtils.h"
#include "core/PurchasePrices.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/RichText.h"
#include "widgets/FormKit.h"

namespace {

constexpr const char* kCaption = "Editor";

}  // namespace

TRichTextTools AddRichTextTools(QWidget* window, QBoxLayout* layout, QTextEdit* edit) {
    auto* bar = new QToolBar(window);
    bar->setObjectName("tbText");
    // Each action gets a window-wide shortcut context, so Ctrl+B and the others work wherever the
    // focus is in the window, not only on the tool bar; "Písmo" has no key.
    auto add = [&](const char* name, const char* caption, const char* key) {
        QAction* action = bar->addAction(QString::fromUtf8(caption));
        action->setObjectName(name);
        if (key) action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WindowShortcut);
        return action;
    };
    TRichTextTools tools;
    tools.acTucne = add("acTucne", "Tučné", "Ctrl+B");
    tools.acKurziva = add("acKurziva", "Kurzíva", "Ctrl+I");
    tools.acPodtrzeni = add("acPodtrzeni", "Podtržení", "Ctrl+U");
    tools.acPismo = add("acPismo", "Písmo", nullptr);
    // Any weight above Normal counts as bold and is turned off, so a DemiBold selection goes to
    // Normal rather than to Bold.
    QObject::connect(tools.acTucne, &QAction::triggered, edit, [edit] {
        edit->setFontWeight(edit->fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
    });
    QObject::connect(tools.acKurziva, &QAction::triggered, edit,
                     [edit] { edit->setFontItalic(!edit->fontItalic()); });
    QObject::connect(tools.acPodtrzeni, &QAction::triggered, edit,
                     [edit] { edit->setFontUnderline(!edit->fontUnderline()); });
    QObject::connect(tools.acPismo, &QAction::triggered, edit,
                     [edit, window] { ApplyFontDialog(edit, window); });
    layout->addWidget(bar);
    return tools;
}

TfrmEditTRtf::TfrmEditTRtf(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmEditTRtf");
    setWindowTitle(QString::fromUtf8(kCaption));
    auto* layout = new QVBoxLayout(this);
    // The OK/Storno row is added before the tool bar and the edit, so it sits above them; only the
    // edit gets stretch 1 and takes the extra height.
    AddOkStornoRow(this, layout, btnOK, btnStorno, false, TOkStornoPlace::TopBar);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    reText = RichTextEntry(this, "reText");
    reText->setAcceptRichText(true);
    tools = AddRichTextTools(this, layout, reText);
    layout->addWidget(reText, 1);
    AddPurchasePriceAction(this);
    resize(560, 380);
}

bool EditRichText(QString& text) {
    TfrmEditTRtf editor(ApplicationMainWindow());
    LoadRichText(text, editor.reText);
    if (editor.exec() != QDialog::Accepted) return false;
    // The bytes of the RTF become one character each through Latin-1, so the text keeps the RTF as
    // written. On Storno the function has already returned and the caller's text is left
    // untouched.
    text = QString::fromLatin1(DocumentToRtf(*editor.reText->document()));
    return true;
}
