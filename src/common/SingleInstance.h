#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// One running copy of the program per data folder in a user's session: two copies would both watch, both
// send, and both write the same files. The first start claims the instance and listens; a later start finds
// it claimed, asks the running copy to come forward, and ends.
//
// The platform's own means: a lock file and a local socket in the user's runtime folder on POSIX, a named
// mutex and a named pipe of the session on Windows.
class TSingleInstance {
public:
    // The first copy for Key gets an instance that listens until it is destroyed. Any later copy asks the
    // first to come forward and gets nullptr. When the means themselves fail (no runtime folder to use),
    // the program runs unguarded rather than not at all, and gets an instance that listens to nothing.
    static std::unique_ptr<TSingleInstance> Claim(std::string_view Key);

    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // Handler is called on the listening thread, once for every later start; an empty one ignores them.
    // Set an empty one (or destroy the instance) before what Handler reaches goes away.
    void SetKnockHandler(std::function<void()> Handler);

    // The name the means are known by: Key's hash, so that any path fits and tells nothing.
    static std::string InstanceName(std::string_view Key);

    struct TListener;

private:
    TSingleInstance();
    void Knocked();

    std::mutex HandlerLock;
    std::function<void()> Handler;
    std::unique_ptr<TListener> Listener;
};
