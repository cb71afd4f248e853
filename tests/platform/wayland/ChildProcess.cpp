#include "platform/wayland/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

TChildProcess::TChildProcess(const std::vector<std::string>& Arguments,
                             const std::vector<std::string>& Environment) {
    std::vector<std::string> Variables;
    for (char** Variable = environ; *Variable != nullptr; ++Variable) {
        const std::string Entry = *Variable;
        const std::string Name = Entry.substr(0, Entry.find('=') + 1);
        bool Replaced = false;
        for (const std::string& Setting : Environment)
            Replaced = Replaced || Setting.compare(0, Name.size(), Name) == 0;
        if (!Replaced)
            Variables.push_back(Entry);
    }
    for (const std::string& Setting : Environment)
        if (Setting.back() != '=')
            Variables.push_back(Setting);

    std::vector<char*> Argv, Envp;
    for (const std::string& Argument : Arguments)
        Argv.push_back(const_cast<char*>(Argument.c_str()));
    Argv.push_back(nullptr);
    for (const std::string& Variable : Variables)
        Envp.push_back(const_cast<char*>(Variable.c_str()));
    Envp.push_back(nullptr);

    int Pipe[2];
    if (pipe2(Pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("No pipe for " + Arguments[0] + ".");
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[0], STDIN_FILENO);
    // A process group of its own, so that the helper processes a program starts (a browser's) are ended
    // and waited for with it.
    posix_spawnattr_t Attributes;
    posix_spawnattr_init(&Attributes);
    posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&Attributes, 0);
    const int Error = posix_spawn(&Pid, Argv[0], &Actions, &Attributes, Argv.data(), Envp.data());
    posix_spawnattr_destroy(&Attributes);
    posix_spawn_file_actions_destroy(&Actions);
    close(Pipe[0]);
    Input = Pipe[1];
    if (Error != 0) {
        Pid = 0;
        CloseInput();
        throw std::runtime_error(Arguments[0] + " did not start: " + std::strerror(Error) + ".");
    }
}

TChildProcess::~TChildProcess() {
    if (Pid > 0)
        Terminate();
    CloseInput();
    Wait();
}

void TChildProcess::WriteLine(const std::string& Line) {
    const std::string Text = Line + "\n";
    if (write(Input, Text.data(), Text.size()) != static_cast<ssize_t>(Text.size()))
        throw std::runtime_error("The program took no input.");
}

void TChildProcess::CloseInput() {
    if (Input >= 0)
        close(std::exchange(Input, -1));
}

void TChildProcess::Terminate() {
    if (Pid > 0)
        kill(-Pid, SIGTERM);
}

int TChildProcess::Wait() {
    int Status = -1;
    if (Pid <= 0)
        return Status;
    const pid_t Group = std::exchange(Pid, 0);
    waitpid(Group, &Status, 0);
    // Its helpers are not our children and cannot be waited for: wait until the group is empty instead.
    const auto Bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (kill(-Group, 0) == 0 && std::chrono::steady_clock::now() < Bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (kill(-Group, 0) == 0)
        kill(-Group, SIGKILL);
    return Status;
}
