#include "gui/RuleEditForm.h"

#include "gui/MessageBoxes.h"
#include "gui/OkCancelRow.h"
#include "schedule/Schedule.h"
#include "settings/WatchRuleList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString ToQString(std::string_view Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

} // namespace

std::vector<TRuleShocker> RuleShockersOf(const TShockerList& Shockers) {
    std::vector<TRuleShocker> Result;
    for (const auto& Shocker : Shockers)
        Result.push_back({Shocker->Id, Shocker->Name});
    return Result;
}

TRuleEditForm::TRuleEditForm(const TStoredWatchRule& Rule, const std::vector<TRuleShocker>& Shockers,
                             bool MainWindowRule, QWidget* Owner)
    : QDialog(Owner), Original(Rule), ShockerChoices(Shockers), MainWindowRule(MainWindowRule) {
    setObjectName("RuleEditForm");
    setWindowTitle(MainWindowRule ? "Main window" : "Rule");

    NameEdit = new QLineEdit(ToQString(Rule.Name), this);
    NameEdit->setObjectName("NameEdit");
    TitleSearchTextEdit = new QLineEdit(ToQString(Rule.TitleSearchText), this);
    TitleSearchTextEdit->setObjectName("TitleSearchTextEdit");
    StimulusTypeComboBox = new QComboBox(this);
    StimulusTypeComboBox->setObjectName("StimulusTypeComboBox");
    for (std::string_view Name : StimulusTypeNames)
        StimulusTypeComboBox->addItem(ToQString(Name));
    StimulusTypeComboBox->setCurrentIndex(Rule.StimulusType);
    IntensitySpinEdit = new QSpinBox(this);
    IntensitySpinEdit->setObjectName("IntensitySpinEdit");
    IntensitySpinEdit->setRange(TStoredWatchRule::MinIntensity, TStoredWatchRule::MaxIntensity);
    IntensitySpinEdit->setSuffix(" %");
    IntensitySpinEdit->setValue(Rule.Intensity);
    auto* StimulusRow = new QHBoxLayout;
    StimulusRow->addWidget(StimulusTypeComboBox, 1);
    StimulusRow->addWidget(IntensitySpinEdit);

    ShockersListBox = new QListWidget(this);
    ShockersListBox->setObjectName("ShockersListBox");
    ShockersListBox->setFixedHeight(96);
    for (const TRuleShocker& Shocker : Shockers) {
        auto* Item = new QListWidgetItem(ToQString(Shocker.Name), ShockersListBox);
        Item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        const bool Chosen =
            std::find(Rule.ShockerIds.begin(), Rule.ShockerIds.end(), Shocker.Id) != Rule.ShockerIds.end();
        Item->setCheckState(Chosen ? Qt::Checked : Qt::Unchecked);
    }

    EnabledCheckBox = new QCheckBox("Watch with this rule", this);
    EnabledCheckBox->setObjectName("EnabledCheckBox");
    EnabledCheckBox->setChecked(Rule.Enabled || MainWindowRule);

    ScheduleEdit = new QLineEdit(ToQString(Rule.Schedule), this);
    ScheduleEdit->setObjectName("ScheduleEdit");
    ScheduleEdit->setPlaceholderText("Always");
    ScheduleEdit->setToolTip("Blank for always, or days and times, like "
                             "\"Mon,Tue,Wed,Thu,Fri 20:00-23:30; Sat,Sun 10:00-02:00\"");
    ScheduleEdit->setMinimumWidth(360);
    ScheduleErrorLabel = new QLabel(this);
    ScheduleErrorLabel->setObjectName("ScheduleErrorLabel");
    ScheduleErrorLabel->setWordWrap(true);

    auto* Fields = new QFormLayout;
    Fields->addRow("Name:", NameEdit);
    Fields->addRow("Text to find:", TitleSearchTextEdit);
    Fields->addRow("Stimulus:", StimulusRow);
    Fields->addRow("Shockers:", ShockersListBox);
    Fields->addRow("", EnabledCheckBox);
    Fields->addRow("Schedule:", ScheduleEdit);
    Fields->addRow("", ScheduleErrorLabel);

    const TOkCancelRow Foot = MakeOkCancelRow(this);
    OKButton = Foot.OK;
    CancelButton = Foot.Cancel;
    QHBoxLayout* Buttons = Foot.Layout;

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(8, 8, 8, 8);
    Layout->addLayout(Fields);
    Layout->addLayout(Buttons);
    Layout->setSizeConstraint(QLayout::SetFixedSize);

    // The main window's own choices are changed there, where watching reads them.
    for (QWidget* Field :
         std::initializer_list<QWidget*>{NameEdit, TitleSearchTextEdit, StimulusTypeComboBox,
                                         IntensitySpinEdit, ShockersListBox, EnabledCheckBox})
        Field->setEnabled(!MainWindowRule);

    connect(ScheduleEdit, &QLineEdit::textChanged, this, &TRuleEditForm::ScheduleEditChange);
    connect(OKButton, &QPushButton::clicked, this, &TRuleEditForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    ScheduleEditChange();
}

TStoredWatchRule TRuleEditForm::GetRule() const {
    TStoredWatchRule Rule = Original;
    Rule.Schedule = ScheduleEdit->text().trimmed().toStdString();
    if (MainWindowRule)
        return Rule;
    Rule.Name = NameEdit->text().trimmed().toStdString();
    // The text is found as typed: blanks at its ends belong to it.
    Rule.TitleSearchText = TitleSearchTextEdit->text().toStdString();
    Rule.StimulusType = static_cast<TStimulusType>(StimulusTypeComboBox->currentIndex());
    Rule.Intensity = IntensitySpinEdit->value();
    Rule.ShockerIds.clear();
    for (int Row = 0; Row < ShockersListBox->count(); ++Row)
        if (ShockersListBox->item(Row)->checkState() == Qt::Checked)
            Rule.ShockerIds.push_back(ShockerChoices[static_cast<std::size_t>(Row)].Id);
    Rule.Enabled = EnabledCheckBox->isChecked();
    return Rule;
}

void TRuleEditForm::ScheduleEditChange() {
    QString Problem;
    try {
        TSchedule::Parse(ScheduleEdit->text().toStdString());
    } catch (const EScheduleError& Error) {
        Problem = QString::fromUtf8(Error.what());
    }
    ScheduleErrorLabel->setText(Problem);
    ScheduleErrorLabel->setVisible(!Problem.isEmpty());
}

void TRuleEditForm::OKButtonClick() {
    const TWatchRuleProblem Problem = FindWatchRuleProblem(GetRule(), MainWindowRule, ShockerChoices);
    if (Problem.Field == rfNone) {
        accept();
        return;
    }
    QWidget* const Fields[] = {nullptr, NameEdit, TitleSearchTextEdit, ShockersListBox, ScheduleEdit};
    Fields[Problem.Field]->setFocus();
    ShowError(this, ToQString(Problem.Message));
}
