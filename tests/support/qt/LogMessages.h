#pragma once

#include "gui/MainForm.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

#include <string>
#include <vector>

// The messages of the window's log without their time stamps, once the lines handed over so far are in.
inline std::vector<std::string> LogMessages(const TMainForm& Window) {
    QCoreApplication::processEvents();
    std::vector<std::string> Messages;
    const QString Log = Window.findChild<QPlainTextEdit*>("LogMemo")->toPlainText();
    if (!Log.isEmpty())
        for (const QString& Line : Log.split('\n'))
            Messages.push_back(Line.mid(Line.indexOf("] ") + 2).toStdString());
    return Messages;
}
