#include "ClosingChild.h"
#include "gui/Application.h"

#include <gmock/gmock.h>

int main(int Argc, char** Argv) {
    if (const std::optional<std::uint16_t> Port = ClosingChildPort(Argc, Argv))
        RunClosingChild(Argc, Argv, *Port);
    testing::InitGoogleMock(&Argc, Argv);
    TNudgekitApplication Application(Argc, Argv);
    return RUN_ALL_TESTS();
}
