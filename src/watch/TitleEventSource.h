#pragma once

#include "watch/TitleMatcher.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// The window system's side of a watcher: receives the name changes of windows and feeds them to a matcher.
// One implementation per platform (x11/, win32/), chosen by the build. Every member but RequestStop runs on
// the watcher thread; RequestStop may be called from any thread, before, during or after Run.
class TTitleEventSource {
public:
    // Prepares the wake-up that RequestStop uses; called on the thread that creates the watcher.
    TTitleEventSource();
    ~TTitleEventSource();
    TTitleEventSource(const TTitleEventSource&) = delete;
    TTitleEventSource& operator=(const TTitleEventSource&) = delete;

    // Listens until RequestStop: every title change of a top-level window of another program goes to
    // Matcher, and OnNewMatch is called for each new match. OnListening is called once, when every change
    // from then on will be seen, with a line for the user when only part of the desktop can be watched
    // (empty otherwise). Returns at once when a stop was requested before. Throws ETitleWatchUnavailable
    // when the window system cannot be watched (or no longer can).
    void Run(TTitleMatcher& Matcher, const std::function<void()>& OnNewMatch,
             const std::function<void(const std::string& Notice)>& OnListening);

    // Makes Run return as soon as possible, or at once if it has not started yet.
    void RequestStop() noexcept;

    struct TImpl; // the backend's own state, known to its source file only

private:
    std::unique_ptr<TImpl> Impl;
};

// The window system cannot be watched; what() tells the user why and what to do.
class ETitleWatchUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
