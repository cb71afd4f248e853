#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// One running copy of the program per data folder in a user's session: two copies would both watch, both
// send, and both write the same files. The first start claims the instance and listens; a later start finds
// it claimed, asks the running copy to come forward, waits for its answer, and ends.
//
// The platform's own means: a lock file and a local socket in the data folder on POSIX, a named mutex and a
// named pipe of the session on Windows, each open to the user alone. On POSIX their names carry the
// computer's name: a home folder shared by several computers (NFS) holds one copy per computer, since a
// copy on another computer runs in another session and its socket cannot be reached from here; without
// the name, its lock would make this start wait for an answer that cannot come.
//
// Where the means cannot be made (a read-only data folder, a file system without private permissions or
// local sockets, a pipe name another account took), the copy still starts and Problem says that a second
// copy cannot be detected; the log shows it once.
class TSingleInstance {
public:
    // Tells the later start that knocked that the window is in front. Callable on any thread, once; a knock
    // whose answer is dropped uncalled is knocked again until the later start gives up.
    using TAnswer = std::function<void()>;

    // How long a later start waits for the running copy to answer.
    static constexpr std::chrono::seconds AnswerDeadline{5};

    // The first copy for Key, the data folder, gets an instance that listens until it is destroyed. Any
    // later copy asks the first to come forward and gets nullptr once the first answered. Raises a finished
    // sentence when the first does not answer within AnswerDeadline (it begins with NotRespondingMessage's
    // first sentence) and when the means cannot be used safely: a lock that someone else could take or that
    // fails for another reason than a copy holding it. An empty Key (no data folder to name) guards nothing
    // and gets an instance that listens to nothing.
    static std::unique_ptr<TSingleInstance> Claim(std::string_view Key);
    // The same as the computer named Host would claim it; Claim gives this computer's name.
    static std::unique_ptr<TSingleInstance> Claim(std::string_view Key, std::string_view Host);

    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // Handler is called on the listening thread, once for every knock of a later start, and answers it
    // (at once or later, from any thread); an empty one leaves knocks unanswered. Set an empty one (or
    // destroy the instance) before what Handler reaches goes away.
    void SetKnockHandler(std::function<void(TAnswer)> Handler);

    // The name the means are known by: Key's hash, so that any path fits and tells nothing.
    static std::string InstanceName(std::string_view Key);

    // What a later start says when the running copy does not answer.
    static std::string NotRespondingMessage();

    // Why a second copy cannot be detected or brought forward, a finished sentence for the log; empty when
    // the means work.
    const std::string& Problem() const { return ProblemText; }

    struct TListener;

private:
    TSingleInstance();
    void Knocked(TAnswer Answer);

    std::mutex HandlerLock;
    std::function<void(TAnswer)> Handler;
    std::unique_ptr<TListener> Listener;
    std::string ProblemText;
};
