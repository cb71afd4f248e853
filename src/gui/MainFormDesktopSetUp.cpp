#include "gui/Application.h"
#include "gui/GuiHandOver.h"
#include "gui/MainForm.h"
#include "gui/MessageBoxes.h"
#include "platform/DesktopSetUp.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QStatusBar>

#include <exception>
#include <string>

// The status bar's offer of a step the desktop needs before Nudgekit sees every window (GNOME's Shell
// extension), and the step itself, taken on a thread of its own while the window stays usable.

void TMainForm::OfferDesktopSetUp(const QString& Action) {
    // Told by a run of watching that has ended since.
    if (!Session)
        return;
    if (!DesktopSetUpButton) {
        DesktopSetUpButton = new QPushButton(this);
        DesktopSetUpButton->setObjectName("GnomeSetUpButton");
        DesktopSetUpButton->setFlat(true);
        DesktopSetUpButton->setCursor(Qt::PointingHandCursor);
        statusBar()->addPermanentWidget(DesktopSetUpButton);
        connect(DesktopSetUpButton, &QPushButton::clicked, this,
                [this] { TNudgekitApplication::RunEventHandler([this] { DesktopSetUpButtonClick(); }); });
    }
    DesktopSetUpButton->setText(Action);
    DesktopSetUpButton->setEnabled(!DesktopSetUpThread.joinable());
    DesktopSetUpButton->show();
}

void TMainForm::HideDesktopSetUp() {
    if (DesktopSetUpButton)
        DesktopSetUpButton->hide();
}

void TMainForm::DesktopSetUpButtonClick() {
    if (DesktopSetUpThread.joinable())
        return;
    DesktopSetUpButton->setEnabled(false);
    const std::filesystem::path ProgramFolder = QCoreApplication::applicationDirPath().toStdU16String();
    DesktopSetUpThread = std::thread([this, HandOver = HandOver, ProgramFolder] {
        TDesktopSetUpResult Result;
        std::string Problem;
        try {
            Result = SetUpDesktop(ProgramFolder);
        } catch (const std::exception& Error) {
            Problem = Error.what();
        } catch (...) {
            Problem = "Setting up the desktop failed unexpectedly.";
        }
        HandOver->Post([this, Result, Problem] {
            JoinDesktopSetUp();
            if (!Problem.empty()) {
                Log(Problem);
                DesktopSetUpButton->setEnabled(true);
                ShowError(this, QString::fromStdString(Problem));
                return;
            }
            Log(Result.Sentence);
            // Done: watching picks up by itself once the desktop lets it see the windows. After a new
            // login the button could do no more.
            if (Result.Done || Result.NeedsNewLogin)
                HideDesktopSetUp();
            else
                DesktopSetUpButton->setEnabled(true);
            if (Result.NeedsNewLogin)
                ShowInformation(this, ApplicationTitle(), QString::fromStdString(Result.Sentence));
        });
    });
}

void TMainForm::JoinDesktopSetUp() {
    if (DesktopSetUpThread.joinable())
        DesktopSetUpThread.join();
}
