// Plays the user's web browser for the end-to-end test, as a process of its own: the watcher never reports
// the windows of the program itself. It opens one top-level window titled after its first argument, says
// "ready" once the window manager lists it, then takes every line of its standard input as the window's next
// title and answers "ok" once the X server has it. It ends when its input does.
#include "support/x11/X11TestClient.h"

#include <iostream>
#include <string>

int main(int Argc, char** Argv) {
    TX11TestClient Client;
    if (!Client.Connected()) {
        std::cerr << "no X display\n";
        return 2;
    }
    const xcb_window_t Window = Client.CreateTopLevel(Argc > 1 ? Argv[1] : "");
    if (!Client.WaitUntilTopLevel(Window)) {
        std::cerr << "the window never became a top-level window\n";
        return 3;
    }
    std::cout << "ready" << std::endl;
    for (std::string Title; std::getline(std::cin, Title);) {
        Client.SetTitle(Window, Title);
        Client.Sync();
        std::cout << "ok" << std::endl;
    }
    return 0;
}
