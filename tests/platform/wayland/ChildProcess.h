#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Another program that a test starts, in a process group of its own, with a pipe to its standard input;
// ended and waited for (with every process it started) when destroyed.
class TChildProcess {
public:
    // Arguments[0] is the program's path. Environment holds NAME=VALUE settings added to ours, or NAME= to
    // leave NAME out.
    TChildProcess(const std::vector<std::string>& Arguments, const std::vector<std::string>& Environment);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    void WriteLine(const std::string& Line);
    void CloseInput();
    // Asks the program and the processes it started to end.
    void Terminate();
    // Waits for the program and the processes it started to end; the program's wait status.
    int Wait();

private:
    pid_t Pid = 0;
    int Input = -1;
};
