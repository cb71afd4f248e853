// How long the program takes from being started to its window's first paint, against a bare Qt window
// with the same widgets that this benchmark builds itself. Each start is a new process of this program
// ("nudgekit" or "bare" as its argument), taken in turns, on an X display (DISPLAY). The program's data
// folder is a temporary one with one shocker and the welcome message already seen.
#include "app/NudgekitWindow.h"
#include "gui/Application.h"
#include "gui/MainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int Rounds = 15;

long long MonotonicNanoseconds() {
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return static_cast<long long>(Now.tv_sec) * 1000000000LL + Now.tv_nsec;
}

// Prints the time of the window's first paint and ends the process, as soon as that paint is done.
class TFirstPaint : public QObject {
public:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint && !Seen) {
            Seen = true;
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::printf("%lld\n", MonotonicNanoseconds());
                    std::fflush(stdout);
                    std::_Exit(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    bool Seen = false;
};

// The main window's widgets and menus, nothing else: no icons, no files, no notification-area icon.
class TBareWindow : public QMainWindow {
public:
    TBareWindow() {
        setWindowTitle("Bare window 0.0.1");
        QMenu* Buy = menuBar()->addMenu("Buy shockers");
        Buy->addAction("Buy a Pavlok");
        Buy->addAction("Buy a PiShock");
        QMenu* Help = menuBar()->addMenu("Help");
        for (const char* Item : {"Show welcome message", "Get Cold Turkey Blocker"})
            Help->addAction(Item);
        Help->addSeparator();
        for (const char* Item : {"Pavlok API documentation", "PiShock API documentation"})
            Help->addAction(Item);
        Help->addSeparator();
        Help->addAction("Visit my website");

        auto* Client = new QWidget(this);
        Client->setFixedSize(727, 309);
        setCentralWidget(Client);
        auto* ClientLayout = new QHBoxLayout(Client);
        auto* Panel = new QWidget(Client);
        Panel->setFixedWidth(250);
        auto* PanelLayout = new QVBoxLayout(Panel);
        auto* Shocker = new QGroupBox(" Shocker ", Panel);
        auto* ShockerLayout = new QVBoxLayout(Shocker);
        auto* Shockers = new QComboBox(Shocker);
        Shockers->addItem("Arm");
        ShockerLayout->addWidget(Shockers);
        ShockerLayout->addWidget(new QPushButton("Configure shockers", Shocker));
        PanelLayout->addWidget(Shocker);
        auto* Stimulus = new QGroupBox(" Stimulus type and intensity (%) ", Panel);
        auto* StimulusLayout = new QVBoxLayout(Stimulus);
        auto* Row = new QHBoxLayout;
        auto* Types = new QComboBox(Stimulus);
        Types->addItems({"Vibrate", "Zap", "Beep"});
        Row->addWidget(Types, 1);
        auto* Intensity = new QSpinBox(Stimulus);
        Intensity->setRange(1, 100);
        Intensity->setValue(70);
        Row->addWidget(Intensity);
        StimulusLayout->addLayout(Row);
        StimulusLayout->addWidget(new QPushButton("Send test stimulus", Stimulus));
        PanelLayout->addWidget(Stimulus);
        auto* Search = new QGroupBox(" Text to find in window titles ", Panel);
        auto* SearchLayout = new QVBoxLayout(Search);
        SearchLayout->addWidget(new QLineEdit("Blocked by Cold Turkey", Search));
        PanelLayout->addWidget(Search);
        auto* Watch = new QPushButton("Start watching", Panel);
        QFont Bold = Watch->font();
        Bold.setBold(true);
        Watch->setFont(Bold);
        PanelLayout->addWidget(Watch);
        PanelLayout->addStretch(1);
        ClientLayout->addWidget(Panel);
        auto* Log = new QGroupBox(" Log ", Client);
        auto* LogLayout = new QVBoxLayout(Log);
        auto* Memo = new QPlainTextEdit(Log);
        Memo->setReadOnly(true);
        LogLayout->addWidget(Memo);
        ClientLayout->addWidget(Log, 1);
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    }
};

// One start of this program as a child; its first-paint time less the time just before it was started.
double StartMilliseconds(const char* Self, const char* Kind) {
    int Pipe[2];
    if (pipe(Pipe) != 0)
        throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
    char* Arguments[] = {const_cast<char*>(Self), const_cast<char*>(Kind), nullptr};
    const long long Started = MonotonicNanoseconds();
    pid_t Child = 0;
    if (posix_spawn(&Child, Self, &Actions, nullptr, Arguments, environ) != 0)
        throw std::runtime_error("could not start a child");
    posix_spawn_file_actions_destroy(&Actions);
    close(Pipe[1]);
    std::string Output;
    char Buffer[64];
    for (ssize_t Size; (Size = read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Output.append(Buffer, static_cast<std::size_t>(Size));
    close(Pipe[0]);
    int Status = 0;
    waitpid(Child, &Status, 0);
    if (Output.empty())
        throw std::runtime_error(std::string("the ") + Kind + " window was never painted");
    return static_cast<double>(std::stoll(Output) - Started) / 1e6;
}

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

double Percentile(std::vector<double> Values, double Fraction) {
    std::sort(Values.begin(), Values.end());
    return Values[std::min(Values.size() - 1, static_cast<std::size_t>(Fraction * Values.size()))];
}

int RunChild(int Argc, char** Argv, bool Program) {
    TFirstPaint FirstPaint;
    if (Program) {
        // As the program's own main does.
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
        TNudgekitApplication Application(Argc, Argv);
        TNudgekitWindow MainForm;
        MainForm.installEventFilter(&FirstPaint);
        MainForm.show();
        return TNudgekitApplication::exec();
    }
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication Application(Argc, Argv);
    TBareWindow Window;
    Window.installEventFilter(&FirstPaint);
    Window.show();
    return QApplication::exec();
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc == 2 && (std::string(Argv[1]) == "nudgekit" || std::string(Argv[1]) == "bare"))
        return RunChild(Argc, Argv, std::string(Argv[1]) == "nudgekit");
    try {
        if (!std::getenv("DISPLAY"))
            throw std::runtime_error("it needs an X display (DISPLAY)");
        const auto Folder =
            std::filesystem::temp_directory_path() / ("startup_bench." + std::to_string(getpid()));
        std::filesystem::create_directories(Folder / "Nudgekit");
        std::ofstream(Folder / "Nudgekit" / "settings.dat") << "[General]\r\nShowWelcomeMessage=0\r\n";
        std::ofstream(Folder / "Nudgekit" / "shockers.dat")
            << "[a]\r\nType=Pavlok\r\nName=Arm\r\nApiToken=x\r\n";
        setenv("XDG_CONFIG_HOME", Folder.c_str(), 1);
        const std::string Self = std::filesystem::canonical("/proc/self/exe").string();

        StartMilliseconds(Self.c_str(), "nudgekit"); // warm the file cache
        StartMilliseconds(Self.c_str(), "bare");
        std::vector<double> Program, Bare, Ratios;
        for (int Round = 0; Round < Rounds; ++Round) {
            Program.push_back(StartMilliseconds(Self.c_str(), "nudgekit"));
            Bare.push_back(StartMilliseconds(Self.c_str(), "bare"));
            Ratios.push_back(Program.back() / Bare.back());
        }
        std::filesystem::remove_all(Folder);

        std::printf("%-58s %10s %10s  %s\n", "figure", "median", "p99", "unit");
        std::printf("%-58s %10.1f %10.1f  %s\n", "start to first paint, Nudgekit (15 starts)",
                    Median(Program), Percentile(Program, 0.99), "ms");
        std::printf("%-58s %10.1f %10.1f  %s\n", "start to first paint, bare Qt window, same widgets",
                    Median(Bare), Percentile(Bare, 0.99), "ms");
        std::printf("%-58s %10.2f %10s  %s\n", "start-up, Nudgekit / bare window (per pair)", Median(Ratios),
                    "-", "ratio");
        return 0;
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "startup_bench: %s\n", Error.what());
        return 1;
    }
}
