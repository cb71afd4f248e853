#pragma once

#include <cstdint>
#include <optional>

// The last step of the end-to-end test runs in a child process, because it ends the process the way the
// program does: the test binary re-run with this argument, followed by the fake Pavlok server's port.
inline constexpr const char* ClosingChildArgument = "--closing-child-pavlok-port";

// The shocker the child sends its stimulus to, added by the test's earlier steps.
inline constexpr const char* ClosingChildShocker = "Wrist";

// The port given after ClosingChildArgument when the process is that child.
std::optional<std::uint16_t> ClosingChildPort(int Argc, char** Argv);

// As the program's main does: the main window on the display, with its Pavlok service on PavlokPort. It
// starts and stops watching, sends a test stimulus, prints "sent", and closes the window when a line
// "close" (or the end of input) arrives on standard input. Ends the process.
[[noreturn]] void RunClosingChild(int Argc, char** Argv, std::uint16_t PavlokPort);
