#include "app/CommandLine.h"
#include "app/NudgekitApp.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#endif

namespace {

#ifdef _WIN32
// A Windows GUI program starts without a console: one started from a console writes its answer there, unless
// its output already goes somewhere (a pipe, a file).
void UseParentConsole() {
    if (GetStdHandle(STD_OUTPUT_HANDLE) != nullptr || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}
#endif

} // namespace

int main(int Argc, char** Argv) {
    // Read before anything needs a display or claims the single instance.
    const TCommandLine CommandLine(std::vector<std::string>(Argv + (Argc > 0 ? 1 : 0), Argv + Argc));
    if (CommandLine.Action() != TCommandLine::caRun) {
#ifdef _WIN32
        UseParentConsole();
#endif
        return CommandLine.Answer(std::cout, std::cerr);
    }
    return TNudgekitApp(Argc, Argv, CommandLine.Minimized()).Run();
}
