#include "app/NudgekitApp.h"

int main(int Argc, char** Argv) {
    return TNudgekitApp(Argc, Argv).Run();
}
