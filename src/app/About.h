#pragma once

#include <QIcon>

#include "platform/ui/VnDialog.h"

class QLabel;
class QPushButton;
class TUrlLabel;

// The program's own icon (its windows' and the about box's); null where the desktop lacks Qt's SVG
// support.
QIcon ProgramIcon();

// The about box: the program's name and version and where to find its makers.
class TfrmAbout : public TVnDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    QLabel* imgIcon = nullptr;
    QLabel* lblNazev = nullptr;
    QLabel* lblVerze = nullptr;
    TUrlLabel* lblEmail = nullptr;
    TUrlLabel* lblWeb = nullptr;
    QPushButton* btnOK = nullptr;
};
