#pragma once

#include <QLabel>

#include <memory>
#include <string>

class QTimer;
class TRuleSchedules;

// The status bar's line on the watch rules while watching follows their schedules ("2 of 3 rules watching;
// ..."): it wakes at each schedule's next change, and at least once a minute so that "today" or a day's name
// stays right and a clock that was set is followed.
class TRulesStatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit TRulesStatusLabel(QWidget* Parent = nullptr);

    // Shows Schedules' status from now on; null shows nothing.
    void Follow(std::shared_ptr<TRuleSchedules> Schedules);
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
    QTimer* Timer;
};
