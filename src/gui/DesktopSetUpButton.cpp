#include "gui/DesktopSetUpButton.h"

#include "gui/Application.h"
#include "gui/GuiHandOver.h"
#include "gui/MessageBoxes.h"
#include "platform/DesktopSetUp.h"

#include <QCoreApplication>

#include <exception>
#include <filesystem>

TDesktopSetUpButton::TDesktopSetUpButton(QWidget* Parent)
    : QPushButton(Parent), HandOver(std::make_shared<TGuiHandOver>(this)) {
    setObjectName("GnomeSetUpButton");
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this,
            [this] { TNudgekitApplication::RunEventHandler([this] { Clicked(); }); });
}

TDesktopSetUpButton::~TDesktopSetUpButton() {
    // Nothing from the step's thread may reach the button from here on.
    HandOver->Detach();
    Join();
}

void TDesktopSetUpButton::Offer(const QString& Action) {
    setText(Action);
    setEnabled(!SetUpThread.joinable());
    show();
}

void TDesktopSetUpButton::Withdraw() {
    hide();
}

void TDesktopSetUpButton::Clicked() {
    if (SetUpThread.joinable())
        return;
    setEnabled(false);
    const std::filesystem::path ProgramFolder = QCoreApplication::applicationDirPath().toStdU16String();
    SetUpThread = std::thread([this, HandOver = HandOver, ProgramFolder] {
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
            Join();
            if (!Problem.empty()) {
                emit LineLogged(Problem);
                setEnabled(true);
                ShowError(window(), QString::fromStdString(Problem));
                return;
            }
            emit LineLogged(Result.Sentence);
            // Done: watching picks up by itself once the desktop lets it see the windows. After a new
            // login the button could do no more.
            if (Result.Done || Result.NeedsNewLogin)
                Withdraw();
            else
                setEnabled(true);
            if (Result.NeedsNewLogin)
                ShowInformation(window(), ApplicationTitle(), QString::fromStdString(Result.Sentence));
        });
    });
}

void TDesktopSetUpButton::Join() {
    if (SetUpThread.joinable())
        SetUpThread.join();
}
