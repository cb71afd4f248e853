// A native Wayland window without a toolkit, for the KWin and GNOME tests, driven line by line on stdin so
// the test decides every title change:
//   open TITLE    shows a new window that already has TITLE (and has drawn it)
//   title TITLE   gives the window TITLE
//   close         closes the window
// It answers each line with "ok" once the compositor has handled it, so the test never guesses. Started with
// a title, it shows a window with that title first. The end of input closes the window and ends it.
//
// Qt's Wayland client of Debian 12 (6.4) now and then frees a proxy twice between its threads and aborts:
// a test window must not fail a test for that.
#include "platform/wayland/WaylandTestClient.h"

#include <cstddef>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    try {
        TWaylandTestClient Client;
        std::unique_ptr<TWaylandTestClient::TWindow> Window;
        if (argc > 1)
            Window = Client.Open(std::string(argv[1]));
        std::string Pending;
        for (;;) {
            Client.ServeUntilReadable(STDIN_FILENO);
            char Buffer[512];
            const ssize_t Count = read(STDIN_FILENO, Buffer, sizeof Buffer);
            if (Count <= 0)
                return 0;
            Pending.append(Buffer, static_cast<std::size_t>(Count));
            for (auto End = Pending.find('\n'); End != std::string::npos; End = Pending.find('\n')) {
                const std::string Line = Pending.substr(0, End);
                Pending.erase(0, End + 1);
                const auto Space = Line.find(' ');
                const std::string Command = Line.substr(0, Space);
                const std::string Text = Space == std::string::npos ? "" : Line.substr(Space + 1);
                if (Command == "open") {
                    Window.reset();
                    Window = Client.Open(Text);
                } else if (Command == "title" && Window) {
                    Window->SetTitle(Text);
                } else if (Command == "close") {
                    Window.reset();
                }
                std::cout << "ok" << std::endl;
            }
        }
    } catch (const std::exception& Error) {
        std::cerr << Error.what() << '\n';
        return 1;
    }
}
