#pragma once

// What the list-window benchmarks share: the window shown until its grid has painted, and the
// baseline's reading of the same rows through the plain SQLite API.

#include <sqlite3.h>

#include <QApplication>
#include <QEvent>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <vector>

// Counts the paint events that reach a widget.
class TPaintCount : public QObject {
public:
    int painted = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++painted;
        return false;
    }
};

// Shows the window after open has filled it and runs the event loop until grid has painted, as a
// screen would have it; the window is hidden again. False when the grid painted nothing.
template <class Open>
bool OpenUntilPainted(QWidget* window, QWidget* grid, Open&& open) {
    TPaintCount paints;
    grid->installEventFilter(&paints);
    open();
    window->show();
    // A few rounds are plenty for the offscreen platform to expose, lay out and paint the window.
    for (int round = 0; round < 100 && paints.painted == 0; ++round) QApplication::processEvents();
    grid->removeEventFilter(&paints);
    window->hide();
    return paints.painted > 0;
}

// Steps a prepared SELECT to its end and keeps every value as a QVariant, the texts decoded into
// QStrings, as a list holds them; the statement is reset for the next time. values keeps its memory
// from time to time, as a list window keeps its own.
inline void ReadRawRows(sqlite3_stmt* stmt, std::vector<QVariant>& values) {
    values.clear();
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER:
                    values.emplace_back(static_cast<qint64>(sqlite3_column_int64(stmt, i)));
                    break;
                case SQLITE_FLOAT:
                    values.emplace_back(sqlite3_column_double(stmt, i));
                    break;
                case SQLITE_TEXT:
                    values.emplace_back(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                          sqlite3_column_bytes(stmt, i)));
                    break;
                default:
                    values.emplace_back();
                    break;
            }
        }
    sqlite3_reset(stmt);
}
