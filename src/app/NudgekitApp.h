#pragma once

// The program as a whole, from start to end: the single-instance guard, the application object, the main
// window with everything it builds (settings, shocker list, watching) and the hand-over of a second start
// to this copy. Every thread it started is joined when Run returns.
class TNudgekitApp {
public:
    // Minimized: started with the session, so no window should come in the way.
    TNudgekitApp(int& Argc, char** Argv, bool Minimized);
    TNudgekitApp(const TNudgekitApp&) = delete;
    TNudgekitApp& operator=(const TNudgekitApp&) = delete;

    // Runs until the user quits; the process's exit status.
    int Run();

private:
    int& Argc;
    char** Argv;
    bool Minimized;
};
