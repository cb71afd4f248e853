#pragma once

#include <QLabel>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class QTimer;
class TRuleSchedules;

// The status bar's line on watching: until when matches are paused, and which rules watch as their schedules
// open and close ("Watching: Main window, Evening. ..."). It wakes at each schedule's next change, and at
// least once a minute so that "today" or a day's name stays right and a clock that was set is followed.
class TRulesStatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit TRulesStatusLabel(QWidget* Parent = nullptr);

    // Shows Schedules' status from now on; null shows nothing of rules.
    void Follow(std::shared_ptr<TRuleSchedules> Schedules);
    // Matches are paused until End; none when they are not.
    void ShowPause(std::optional<std::chrono::system_clock::time_point> End);
    void StopFollowing();
    // The status shown, or empty.
    QString Status() const;

signals:
    // A schedule opened or closed a rule: a finished sentence for the log.
    void LineLogged(const std::string& Line);
    // Status() changed.
    void StatusChanged();

private:
    void Update();

    std::shared_ptr<TRuleSchedules> Schedules;
    std::optional<std::chrono::system_clock::time_point> PauseEnd;
    QTimer* Timer;
};
