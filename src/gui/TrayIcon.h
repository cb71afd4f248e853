#pragma once

#include <QObject>
#include <QString>

class QAction;
class QIcon;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The notification-area icon that stands for watching, with its menu. It only tells what the user asked
// for; the window decides what that means.
class TTrayIcon : public QObject {
    Q_OBJECT
public:
    // Made hidden; the menu belongs to Window, so that both go with it.
    TTrayIcon(const QIcon& Icon, QWidget* Window);

    void Show();
    void Hide();
    bool IsVisible() const;
    // The menu offers to pause or to resume.
    void ShowPaused(bool Paused);
    // A second line under the icon's own, or none when empty.
    void SetStateLine(const QString& Line);
    void EnableStopWatching(bool Enabled);
    // Text in the icon's balloon; each balloon takes the place of the last. The balloon comes from the
    // icon, so a hidden icon is shown for it.
    void ShowMessage(const QString& Text);

signals:
    // The icon was clicked, or "Show Nudgekit" chosen.
    void ShowRequested();
    void PauseResumeRequested();
    void StopWatchingRequested();
    void QuitRequested();
    // The menu is about to show: a chance to enable what applies now.
    void MenuAboutToShow();

private:
    QSystemTrayIcon* Icon;
    QMenu* Menu;
    QAction* ShowMenuItem;
    QAction* PauseMenuItem;
    QAction* StopWatchingMenuItem;
    QAction* QuitMenuItem;
};
