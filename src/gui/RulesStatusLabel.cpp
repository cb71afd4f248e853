#include "gui/RulesStatusLabel.h"

#include "schedule/LocalTimeZone.h"
#include "schedule/RuleSchedules.h"
#include "schedule/RulesStatus.h"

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
    Update();
}

void TRulesStatusLabel::ShowPause(std::optional<std::chrono::system_clock::time_point> End) {
    PauseEnd = End;
    Update();
}

void TRulesStatusLabel::StopFollowing() {
    Schedules.reset();
    PauseEnd.reset();
    Update();
}

QString TRulesStatusLabel::Status() const {
    return isHidden() ? QString() : text();
}

void TRulesStatusLabel::Update() {
    const auto Now = std::chrono::system_clock::now();
    std::string Text;
    if (PauseEnd)
        Text = FormatPauseStatus(*PauseEnd, Now, TSystemLocalTimeZone());
    if (Schedules) {
        for (const std::string& Line : Schedules->Update(Now))
            emit LineLogged(Line);
        if (const std::string Rules = Schedules->Status(Now); !Rules.empty())
            Text += (Text.empty() ? "" : " ") + Rules;
    }
    const QString Status = QString::fromStdString(Text);
    setText(Status);
    setToolTip(Status);
    setVisible(!Status.isEmpty());
    emit StatusChanged();
    Timer->stop();
    if (!Schedules)
        return;
    auto Wait = LongestScheduleWait;
    if (const auto Next = Schedules->NextChange())
        Wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(*Next - Now),
                          std::chrono::milliseconds(0), LongestScheduleWait);
    Timer->start(Wait);
}
