#include "engine/EngineEvent.h"
#include "engine/EngineText.h"
#include "engine/StimulusPolicy.h"
#include "engine/WatchEngine.h"
#include "gui/MainForm.h"
#include "gui/RuleEditForm.h"
#include "gui/RulesForm.h"
#include "gui/TrayIcon.h"
#include "schedule/RuleSchedules.h"
#include "settings/WatchRuleList.h"
#include "settings/WatchRuleSettings.h"
#include "shockers/ShockerMaximum.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <map>
#include <stdexcept>

// The rules after the main window's: the "Rules" dialog, turning the kept rules into the engine's, and the
// schedules that decide when each rule may fire.

namespace {

const TShocker* FindShocker(const TShockerList& Shockers, const std::string& Id) {
    for (const auto& Shocker : Shockers)
        if (Shocker->Id == Id)
            return Shocker.get();
    return nullptr;
}

std::vector<std::string> ShockerIds(const TShockerList& Shockers) {
    std::vector<std::string> Ids;
    for (const auto& Shocker : Shockers)
        Ids.push_back(Shocker->Id);
    return Ids;
}

// The schedules change rarely; waking each minute anyway keeps the status line's "today" or day name right
// and follows a clock that was set.
constexpr std::chrono::milliseconds LongestScheduleWait = std::chrono::minutes(1);

} // namespace

void TMainForm::RulesMenuItemClick() {
    // The dialog shows the rules as the user left them, even those that could not be used, to be corrected.
    TWatchRuleList List(MainWindowWatchRule(CurrentChoices(), ReadMainWindowScheduleToEdit(*AppSettings)),
                        ReadWatchRulesToEdit(*AppSettings));
    TRulesForm Form(std::move(List), RuleShockersOf(*ShockerList), this);
    Form.SetTestHandler([this](const TStoredWatchRule& Rule) { TestRule(Rule); });
    if (Form.exec() != QDialog::Accepted)
        return;
    const TWatchRuleList& Rules = Form.GetRules();
    // The window's choices first, so that new rule sections follow "[MainWindow]". A file that had no rules
    // and gets none keeps its bytes: nothing below changes a document that already says the same.
    WriteChoices();
    WriteMainWindowSchedule(*AppSettings, Rules.MainRule().Schedule);
    WriteWatchRules(*AppSettings, Rules.OtherRules());
    AppSettings->Save();
    // Watching goes on with the rules it started with; the next start takes these.
    if (Session)
        Log("The rules changed: they apply the next time watching starts.");
}

void TMainForm::TestRule(const TStoredWatchRule& Rule) {
    const bool Several = Rule.ShockerIds.size() > 1;
    for (const std::string& Id : Rule.ShockerIds) {
        const TShocker* Shocker = FindShocker(*ShockerList, Id);
        if (!Shocker)
            continue; // the dialog lets no rule without its shockers be tested
        const std::string Prefix = Several ? Shocker->Name + ": " : std::string();
        try {
            // Never limited: the test stimulus meets the shocker's maximum only.
            const TIntensity Held = TStimulusPolicy::TestStimulus(Rule.Intensity, ShockerMaximum(*Shocker));
            Log(Prefix + StimulusLine(Rule.StimulusType, Held));
            TestStimuli->Send(Shocker->CreateDevice(Logger(), Endpoints), Rule.StimulusType, Held.Intensity,
                              [Log = Logger(), Prefix](std::exception_ptr Failure) {
                                  if (!Failure)
                                      return;
                                  try {
                                      std::rethrow_exception(Failure);
                                  } catch (const std::exception& Error) {
                                      Log(Prefix + Error.what());
                                  } catch (...) {
                                      Log(Prefix + UnexpectedStimulusFailure);
                                  }
                              });
        } catch (const std::exception& Error) {
            Log(Prefix + Error.what());
        }
    }
}

void TMainForm::AddStoredRules(TEngineSetup& Setup, const std::function<void(const TEngineEvent&)>& Tell) {
    // Read strictly, as the limits are: a rule that cannot be used stops watching with its sentence.
    const TSchedule MainSchedule = TSchedule::Parse(ReadMainWindowSchedule(*AppSettings));
    const std::vector<TStoredWatchRule> Stored = ReadWatchRules(*AppSettings, ShockerIds(*ShockerList));
    if (Stored.empty() && MainSchedule.IsAlways())
        return; // the window's rule alone, always on: watching as it always was

    std::vector<TRuleSchedules::TEntry> Entries;
    Entries.push_back({Setup.Rules.front().Name, true, MainSchedule});
    // Each engine rule is known by its first device, which is made for it alone.
    std::map<const IStimulusDevice*, std::size_t> EntryOf;
    EntryOf[Setup.Rules.front().Targets.front().Device.get()] = 0;
    for (const TStoredWatchRule& Kept : Stored) {
        Entries.push_back({Kept.Name, Kept.Enabled, TSchedule::Parse(Kept.Schedule)});
        if (!Kept.Enabled)
            continue;
        TWatchRule Rule;
        Rule.Name = Kept.Name;
        Rule.TitleSearchText = QString::fromStdString(Kept.TitleSearchText).trimmed().toStdU16String();
        Rule.Stimulus = Kept.StimulusType;
        Rule.Intensity = Kept.Intensity;
        for (const std::string& Id : Kept.ShockerIds) {
            const TShocker& Shocker = *FindShocker(*ShockerList, Id); // ReadWatchRules knew every Id
            TRuleTarget Target;
            Target.Device = Shocker.CreateDevice(Logger(), Endpoints, [Tell](const TDeviceState& State) {
                TEngineEvent Event;
                Event.Kind = TEngineEvent::DeviceState;
                Event.State = State;
                Tell(Event);
            });
            Target.ShockerName = Shocker.Name;
            Target.Maximum = ShockerMaximum(Shocker);
            Rule.Targets.push_back(std::move(Target));
        }
        EntryOf[Rule.Targets.front().Device.get()] = Entries.size() - 1;
        Setup.Rules.push_back(std::move(Rule));
    }
    auto Schedules = std::make_shared<TRuleSchedules>(
        std::move(Entries), std::make_unique<TSystemLocalTimeZone>(), std::chrono::system_clock::now());
    // Asked on the engine's thread at each title change; the schedules' own state stays on this one.
    Setup.RuleActive = [Schedules, EntryOf = std::move(EntryOf)](const TWatchRule& Rule) {
        return Schedules->IsOpen(EntryOf.at(Rule.Targets.front().Device.get()),
                                 std::chrono::system_clock::now());
    };
    RuleSchedules = std::move(Schedules);
}

void TMainForm::StartFollowingSchedules() {
    if (!RuleSchedules)
        return;
    if (!SchedulesTimer) {
        SchedulesTimer = new QTimer(this);
        SchedulesTimer->setSingleShot(true);
        SchedulesTimer->setTimerType(Qt::PreciseTimer);
        connect(SchedulesTimer, &QTimer::timeout, this, [this] { SchedulesTimerFired(); });
    }
    if (!RulesStatusLabel) {
        RulesStatusLabel = new QLabel(this);
        RulesStatusLabel->setObjectName("RulesStatusLabel");
        statusBar()->addPermanentWidget(RulesStatusLabel);
    }
    SchedulesTimerFired();
}

void TMainForm::StopFollowingSchedules() {
    RuleSchedules.reset();
    if (SchedulesTimer)
        SchedulesTimer->stop();
    if (RulesStatusLabel)
        RulesStatusLabel->hide();
}

void TMainForm::SchedulesTimerFired() {
    if (!RuleSchedules)
        return;
    const auto Now = std::chrono::system_clock::now();
    for (const std::string& Line : RuleSchedules->Update(Now))
        Log(Line);
    const QString Status = QString::fromStdString(RuleSchedules->Status(Now));
    RulesStatusLabel->setText(Status);
    RulesStatusLabel->setVisible(!Status.isEmpty());
    if (TrayIcon)
        TrayIcon->SetStateLine(TrayStateLine(DeviceStateText));
    auto Wait = LongestScheduleWait;
    if (const auto Next = RuleSchedules->NextChange())
        Wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(*Next - Now),
                          std::chrono::milliseconds(0), LongestScheduleWait);
    SchedulesTimer->start(Wait);
}

QString TMainForm::TrayStateLine(const QString& DeviceState) const {
    if (!RulesStatusLabel || RulesStatusLabel->isHidden() || RulesStatusLabel->text().isEmpty())
        return DeviceState;
    return DeviceState + "\n" + RulesStatusLabel->text();
}
