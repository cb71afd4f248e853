#pragma once

#include <QPushButton>

#include <memory>
#include <string>
#include <thread>

class TGuiHandOver;

// The status bar's offer of a step the desktop needs before Nudgekit sees every window ("Set up GNOME
// support..."), and the step itself, taken on a thread of its own while the window stays usable. Its boxes
// stand over the parent window.
class TDesktopSetUpButton : public QPushButton {
    Q_OBJECT
public:
    explicit TDesktopSetUpButton(QWidget* Parent = nullptr);
    // Joins the step under way.
    ~TDesktopSetUpButton() override;

    // Shows the offer with Action as its text.
    void Offer(const QString& Action);
    void Withdraw();

signals:
    // The step's outcome: a finished sentence for the log.
    void LineLogged(const std::string& Line);

private:
    void Clicked();
    void Join();

    std::shared_ptr<TGuiHandOver> HandOver;
    std::thread SetUpThread;
};
