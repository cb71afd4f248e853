#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <ostream>
#include <stdexcept>

class QLineEdit;
class TValueListEditor;

// Lets test failures show texts as texts.
inline void PrintTo(const QString& Text, std::ostream* Out) {
    *Out << '"' << Text.toStdString() << '"';
}

// The child of Root with this object name and type; raises when there is none, which fails the test.
template <typename T> T* Find(const QObject* Root, const QString& ObjectName) {
    T* Child = Root->findChild<T*>(ObjectName);
    if (!Child)
        throw std::runtime_error("no widget named " + ObjectName.toStdString());
    return Child;
}

// Runs Action on the modal dialog that the next exec() shows, from inside that dialog's event loop.
void WhenModalShows(std::function<void(QDialog&)> Action);

// Opens the cell editor of the value in the row labelled Label, the way a click on the cell does.
QLineEdit* OpenValueEditor(TValueListEditor& Editor, const QString& Label);
