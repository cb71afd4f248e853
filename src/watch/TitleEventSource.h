#pragma once

#include "watch/TitleMatcher.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// The window system's side of a watcher: receives the name changes of windows and feeds them to a matcher.
// Every member but RequestStop runs on the watcher thread; RequestStop may be called from any thread, before,
// during or after Run.
class ITitleEventSource {
public:
    virtual ~ITitleEventSource() = default;

    // Listens until RequestStop: every title change of a top-level window of another program goes to
    // Matcher, and OnNewMatch is called for each new match. OnListening is called once, when every change
    // from then on will be seen, with a line for the user when only part of the desktop can be watched
    // (empty otherwise). Returns at once when a stop was requested before. Throws ETitleWatchUnavailable
    // when the window system cannot be watched (or no longer can).
    virtual void Run(TTitleMatcher& Matcher, const std::function<void()>& OnNewMatch,
                     const std::function<void(const std::string& Notice)>& OnListening) = 0;

    // Makes Run return as soon as possible, or at once if it has not started yet.
    virtual void RequestStop() noexcept = 0;
};

// The window system's own events: one implementation per platform (TitleEventSourceX11.cpp,
// TitleEventSourceWin32.cpp), chosen by the build.
class TTitleEventSource : public ITitleEventSource {
public:
    // Prepares the wake-up that RequestStop uses; called on the thread that creates the watcher.
    TTitleEventSource();
    ~TTitleEventSource() override;
    TTitleEventSource(const TTitleEventSource&) = delete;
    TTitleEventSource& operator=(const TTitleEventSource&) = delete;

    void Run(TTitleMatcher& Matcher, const std::function<void()>& OnNewMatch,
             const std::function<void(const std::string& Notice)>& OnListening) override;
    void RequestStop() noexcept override;

    struct TImpl; // the backend's own state, known to its source file only

private:
    std::unique_ptr<TImpl> Impl;
};

// The window system cannot be watched; what() tells the user why and what to do.
class ETitleWatchUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
