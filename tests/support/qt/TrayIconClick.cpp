#include "TrayIconClick.h"

#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>

bool ClickTrayIconUntil(const QSystemTrayIcon& TrayIcon, const std::function<bool()>& Done) {
    for (int Attempt = 0; Attempt < 10 && !Done(); ++Attempt) {
        QTest::qWait(200);
        const QRect Icon = TrayIcon.geometry();
        if (!Icon.isValid())
            continue;
        const QStringList Click{"mousemove", QString::number(Icon.center().x()),
                                QString::number(Icon.center().y()), "click", "1"};
        if (QProcess::execute("xdotool", Click) != 0)
            return false;
        (void)QTest::qWaitFor(Done, 1000);
    }
    return Done();
}
