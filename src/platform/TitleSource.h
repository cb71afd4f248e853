#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// What a title source reports: plain facts about the top-level windows of other programs, nothing about
// matching. Called on the source's own thread only.
class ITitleSink {
public:
    virtual ~ITitleSink() = default;

    // Window (a handle the source chose, unique among its live windows) now has Title. Reported for
    // changes after the source started listening, and for windows that open after that; a window that was
    // there before is reported at its next change. Only top-level windows of other programs are reported.
    virtual void TitleChanged(std::uint64_t Window, std::u16string_view Title) = 0;

    // Window is gone (closed, or no longer a top-level window of another program); a later window with the
    // same handle starts unseen.
    virtual void WindowGone(std::uint64_t Window) = 0;

    // A finished sentence for the log: the source can no longer see windows (its compositor or extension
    // went away), or can again. Watching goes on either way; a sink without a log may ignore it.
    virtual void Notice(std::string_view /*Sentence*/) {}
};

// One route to the window titles of a desktop: X11, the WinEvent hook, a Wayland protocol, a compositor's
// script or extension. Run runs on a thread of the caller's; RequestStop may be called from any thread,
// before, during or after Run.
class ITitleSource {
public:
    virtual ~ITitleSource() = default;

    // What this source watches, for the log ("X11 programs", "Wayland (KDE Plasma)").
    virtual std::string Name() const = 0;

    // Reports to Sink until RequestStop. OnListening is called once, when every change from then on will be
    // seen. Returns at once when a stop was requested before. Throws ETitleWatchUnavailable, with a finished
    // sentence, when the windows cannot be watched (or no longer can).
    virtual void Run(ITitleSink& Sink, const std::function<void()>& OnListening) = 0;

    // Makes Run return as soon as possible, or at once if it has not started yet.
    virtual void RequestStop() noexcept = 0;
};

// The windows cannot be watched; what() tells the user why and what to do.
class ETitleWatchUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The routes to window titles that this session offers, chosen at run time from what the desktop answers
// (Wayland registry globals, bus names, an X display), never from the desktop's name alone.
struct TTitleSourceSet {
    std::vector<std::unique_ptr<ITitleSource>> Sources;
    // The log's line when watching starts: what is watched here and, when part of the desktop cannot be
    // seen, what the user can do about it.
    std::string Description;
    // The status bar's action for a step the user can take once so that windows now unseen can be seen
    // ("Set up GNOME support..."; SetUpDesktop takes it); empty when nothing is needed.
    std::string SetUpAction;
};
