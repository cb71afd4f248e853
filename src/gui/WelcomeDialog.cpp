#include "gui/WelcomeDialog.h"

#include "gui/MessageBoxes.h"

#include <QStringList>

// The project's own mailbox: the account behind the project's home page.
const char WelcomeContactAddress[] = "nudgekit@users.noreply.github.com";

QString WelcomeTitle() {
    return "Welcome to Nudgekit";
}

QString WelcomeText() {
    return QStringList{
        "Nudgekit is a companion app for Cold Turkey Blocker. Whenever Cold Turkey blocks a website, "
        "Nudgekit "
        "sends the stimulus of your choice (zap, vibration or beep) to your shocker.",
        "Nudgekit works with Pavlok and PiShock shockers. It works with OpenShock shockers as well. Don't "
        "have one yet? Buy one from the \"Buy shockers\" menu.",
        QString(
            "Nudgekit is a proof of concept. If you like it or have ideas to improve it, I'd love to hear "
            "from you at %1.")
            .arg(WelcomeContactAddress),
        "Important: Nudgekit isn't affiliated with Cold Turkey Blocker. This is my own personal project.",
    }
        .join("\r\n\r\n");
}

void ShowWelcomeMessage(QWidget* Parent) {
    ShowInformation(Parent, WelcomeTitle(), WelcomeText());
}
