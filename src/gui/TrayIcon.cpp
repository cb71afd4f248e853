#include "gui/TrayIcon.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {

const QString ToolTip = "Nudgekit is watching window titles";

} // namespace

TTrayIcon::TTrayIcon(const QIcon& WindowIcon, QWidget* Window)
    : QObject(Window), Icon(new QSystemTrayIcon(WindowIcon, this)), Menu(new QMenu(Window)) {
    setObjectName("TrayIconOwner");
    Icon->setObjectName("TrayIcon");
    Icon->setToolTip(ToolTip);
    connect(Icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Reason) {
        if (Reason == QSystemTrayIcon::Trigger)
            emit ShowRequested();
    });

    Menu->setObjectName("TrayMenu");
    auto AddItem = [this](const char* Name, const QString& Caption, void (TTrayIcon::*Signal)()) {
        QAction* Item = Menu->addAction(Caption);
        Item->setObjectName(Name);
        connect(Item, &QAction::triggered, this, Signal);
        return Item;
    };
    ShowMenuItem = AddItem("ShowMenuItem", "Show Nudgekit", &TTrayIcon::ShowRequested);
    PauseMenuItem = AddItem("PauseMenuItem", "Pause for 15 minutes", &TTrayIcon::PauseResumeRequested);
    StopWatchingMenuItem =
        AddItem("StopWatchingMenuItem", "Stop watching", &TTrayIcon::StopWatchingRequested);
    Menu->addSeparator();
    QuitMenuItem = AddItem("QuitMenuItem", "Quit", &TTrayIcon::QuitRequested);
    connect(Menu, &QMenu::aboutToShow, this, &TTrayIcon::MenuAboutToShow);
    Icon->setContextMenu(Menu);
}

void TTrayIcon::Show() {
    Icon->show();
}

void TTrayIcon::Hide() {
    Icon->hide();
}

bool TTrayIcon::IsVisible() const {
    return Icon->isVisible();
}

void TTrayIcon::ShowPaused(bool Paused) {
    PauseMenuItem->setText(Paused ? "Resume" : "Pause for 15 minutes");
}

void TTrayIcon::SetStateLine(const QString& Line) {
    Icon->setToolTip(Line.isEmpty() ? ToolTip : ToolTip + "\n" + Line);
}

void TTrayIcon::EnableStopWatching(bool Enabled) {
    StopWatchingMenuItem->setEnabled(Enabled);
}

void TTrayIcon::ShowMessage(const QString& Text) {
    Icon->show();
    Icon->showMessage("Nudgekit", Text, QSystemTrayIcon::Information);
}
