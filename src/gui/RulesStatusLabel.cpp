#include "gui/RulesStatusLabel.h"

#include "schedule/RuleSchedules.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// The schedules change rarely; waking each minute anyway keeps the status line's "today" or day name right
// and follows a clock that was set.
constexpr std::chrono::milliseconds LongestScheduleWait = std::chrono::minutes(1);

} // namespace

TRulesStatusLabel::TRulesStatusLabel(QWidget* Parent) : QLabel(Parent), Timer(new QTimer(this)) {
    setObjectName("RulesStatusLabel");
    Timer->setSingleShot(true);
    Timer->setTimerType(Qt::PreciseTimer);
    connect(Timer, &QTimer::timeout, this, [this] { Update(); });
}

void TRulesStatusLabel::Follow(std::shared_ptr<TRuleSchedules> Followed) {
    Schedules = std::move(Followed);
    if (!Schedules)
        return StopFollowing();
    Update();
}

void TRulesStatusLabel::StopFollowing() {
    Schedules.reset();
    Timer->stop();
    hide();
}

QString TRulesStatusLabel::Status() const {
    return isHidden() ? QString() : text();
}

void TRulesStatusLabel::Update() {
    if (!Schedules)
        return;
    const auto Now = std::chrono::system_clock::now();
    for (const std::string& Line : Schedules->Update(Now))
        emit LineLogged(Line);
    const QString Status = QString::fromStdString(Schedules->Status(Now));
    setText(Status);
    setVisible(!Status.isEmpty());
    emit StatusChanged();
    auto Wait = LongestScheduleWait;
    if (const auto Next = Schedules->NextChange())
        Wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(*Next - Now),
                          std::chrono::milliseconds(0), LongestScheduleWait);
    Timer->start(Wait);
}
