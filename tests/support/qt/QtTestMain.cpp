#include "gui/Application.h"

#include <gmock/gmock.h>

// Widgets need the program's application object for the whole run, the error box included.
int main(int Argc, char** Argv) {
    testing::InitGoogleMock(&Argc, Argv);
    TNudgekitApplication Application(Argc, Argv);
    return RUN_ALL_TESTS();
}
