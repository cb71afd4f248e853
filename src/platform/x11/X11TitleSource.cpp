#include "platform/x11/X11TitleSource.h"

#include "platform/x11/X11TitleText.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// X11: PropertyNotify of _NET_WM_NAME and WM_NAME on every top-level client window. Under a window manager
// those are the windows of _NET_CLIENT_LIST (the managed windows, whatever frames the manager put around
// them); without one, the mapped children of the root that are not override-redirect (menus, tooltips).

namespace {

template <typename T> struct TFree {
    void operator()(T* Pointer) const { std::free(Pointer); }
};
template <typename T> using TReply = std::unique_ptr<T, TFree<T>>;

// A title is looked at through its first 512 UTF-16 code units, which take at most 3 bytes each in UTF-8:
// reading 2048 bytes always covers them.
constexpr std::uint32_t TitleReadLength32 = 512;

std::string EnvironmentValue(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value != nullptr ? std::string(Value) : std::string();
}

std::string ConnectProblem() {
    const std::string Display = EnvironmentValue("DISPLAY");
    if (Display.empty() && !EnvironmentValue("WAYLAND_DISPLAY").empty())
        return "Can't watch window titles: this Wayland session has no X server, and window titles can only "
               "be "
               "watched through X. Enable Xwayland or log in to an X11 session, then start watching again.";
    if (Display.empty())
        return "Can't watch window titles: no X display is set (DISPLAY is empty). Start Nudgekit in a "
               "graphical X11 session, then start watching again.";
    return "Can't watch window titles: the X display \"" + Display +
           "\" can't be reached. Check that the X server is running and lets Nudgekit connect, then start "
           "watching again.";
}

class TX11Watch {
public:
    explicit TX11Watch(ITitleSink& Sink) : Sink(Sink) {
        int ScreenNumber = 0;
        Connection = xcb_connect(nullptr, &ScreenNumber);
        if (xcb_connection_has_error(Connection) != 0) {
            xcb_disconnect(Connection);
            throw ETitleWatchUnavailable(ConnectProblem());
        }
        xcb_screen_iterator_t Screens = xcb_setup_roots_iterator(xcb_get_setup(Connection));
        for (int Index = 0; Index < ScreenNumber && Screens.rem > 0; ++Index)
            xcb_screen_next(&Screens);
        Root = Screens.data->root;
        InternAtoms();
    }

    ~TX11Watch() { xcb_disconnect(Connection); }
    TX11Watch(const TX11Watch&) = delete;
    TX11Watch& operator=(const TX11Watch&) = delete;

    // Subscribes to the windows there are now; their present titles do not count, only later changes.
    void Start() {
        const std::uint32_t RootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(Connection, Root, XCB_CW_EVENT_MASK, &RootMask);
        FindWindowManager();
        Resync(false);
        // Let the server apply every selection before the owner is told that changes from now on are seen.
        std::free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
        CheckConnection();
    }

    // Handles events until the wake-up pipe becomes readable.
    void Loop(int WakeRead) {
        const int ConnectionFd = xcb_get_file_descriptor(Connection);
        for (;;) {
            while (xcb_generic_event_t* Event = xcb_poll_for_event(Connection)) {
                TReply<xcb_generic_event_t> Owned(Event);
                Handle(*Event);
            }
            CheckConnection();
            xcb_flush(Connection);
            pollfd Fds[2] = {{ConnectionFd, POLLIN, 0}, {WakeRead, POLLIN, 0}};
            if (poll(Fds, 2, -1) < 0 && errno != EINTR)
                throw ETitleWatchUnavailable("Stopped watching window titles: waiting for X events failed (" +
                                             std::string(std::strerror(errno)) + ").");
            if (Fds[1].revents != 0)
                return;
        }
    }

private:
    struct TWatchedWindow {
        bool OwnProcess = false;   // one of ours: watched only to learn when it is destroyed
        bool HasNetWmName = false; // WM_NAME is then the legacy copy and is not looked at
    };

    void CheckConnection() {
        if (xcb_connection_has_error(Connection) != 0)
            throw ETitleWatchUnavailable(
                "Stopped watching window titles: the connection to the X display was "
                "lost. Start watching again once the display is back.");
    }

    void InternAtoms() {
        const char* const Names[] = {"_NET_WM_NAME", "COMPOUND_TEXT", "_NET_CLIENT_LIST",
                                     "_NET_SUPPORTING_WM_CHECK", "_NET_WM_PID"};
        xcb_intern_atom_cookie_t Cookies[std::size(Names)];
        for (std::size_t Index = 0; Index < std::size(Names); ++Index)
            Cookies[Index] = xcb_intern_atom(Connection, 0, std::strlen(Names[Index]), Names[Index]);
        xcb_atom_t Atoms[std::size(Names)];
        for (std::size_t Index = 0; Index < std::size(Names); ++Index) {
            TReply<xcb_intern_atom_reply_t> Reply(xcb_intern_atom_reply(Connection, Cookies[Index], nullptr));
            Atoms[Index] = Reply ? Reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
        CheckConnection();
        NetWmName = Atoms[0], CompoundText = Atoms[1];
        NetClientList = Atoms[2], NetSupportingWmCheck = Atoms[3], NetWmPid = Atoms[4];
    }

    TReply<xcb_get_property_reply_t> GetPropertyReply(xcb_get_property_cookie_t Cookie) {
        TReply<xcb_get_property_reply_t> Reply(xcb_get_property_reply(Connection, Cookie, nullptr));
        if (Reply && Reply->type == XCB_ATOM_NONE)
            Reply.reset();
        return Reply;
    }

    xcb_get_property_cookie_t RequestProperty(xcb_window_t Window, xcb_atom_t Atom, std::uint32_t Length32) {
        return xcb_get_property(Connection, 0, Window, Atom, XCB_GET_PROPERTY_TYPE_ANY, 0, Length32);
    }

    std::optional<std::uint32_t> Cardinal(const xcb_get_property_reply_t* Reply) {
        if (Reply == nullptr || Reply->format != 32 || xcb_get_property_value_length(Reply) < 4)
            return std::nullopt;
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(Reply));
    }

    std::u16string Title(const xcb_get_property_reply_t* Reply) {
        if (Reply == nullptr || Reply->format != 8)
            return {};
        const std::string_view Bytes(static_cast<const char*>(xcb_get_property_value(Reply)),
                                     xcb_get_property_value_length(Reply));
        TX11TextEncoding Encoding = teUtf8;
        if (Reply->type == XCB_ATOM_STRING)
            Encoding = teLatin1;
        else if (Reply->type == CompoundText)
            Encoding = teCompoundText;
        return DecodeX11Title(Encoding, Bytes);
    }

    // A window manager is trusted only while the window it names in _NET_SUPPORTING_WM_CHECK still exists
    // and names itself: a manager that died leaves a stale client list behind.
    void FindWindowManager() {
        WmCheckWindow = XCB_WINDOW_NONE;
        TReply<xcb_get_property_reply_t> RootCheck =
            GetPropertyReply(RequestProperty(Root, NetSupportingWmCheck, 1));
        const std::optional<std::uint32_t> Candidate = Cardinal(RootCheck.get());
        if (!Candidate || RootCheck->type != XCB_ATOM_WINDOW)
            return;
        // Watch the check window first, so that its destruction is seen even if it happens right now.
        const std::uint32_t Mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_void_cookie_t Selected =
            xcb_change_window_attributes_checked(Connection, *Candidate, XCB_CW_EVENT_MASK, &Mask);
        TReply<xcb_get_property_reply_t> SelfCheck =
            GetPropertyReply(RequestProperty(*Candidate, NetSupportingWmCheck, 1));
        TReply<xcb_generic_error_t> Error(xcb_request_check(Connection, Selected));
        if (!Error && Cardinal(SelfCheck.get()) == Candidate)
            WmCheckWindow = *Candidate;
    }

    std::vector<xcb_window_t> TopLevelWindows() {
        std::vector<xcb_window_t> Windows;
        if (WmCheckWindow != XCB_WINDOW_NONE) {
            TReply<xcb_get_property_reply_t> List =
                GetPropertyReply(RequestProperty(Root, NetClientList, 1u << 16));
            if (List && List->format == 32) {
                const auto* Values = static_cast<const xcb_window_t*>(xcb_get_property_value(List.get()));
                Windows.assign(Values, Values + xcb_get_property_value_length(List.get()) / 4);
            }
            return Windows;
        }
        TReply<xcb_query_tree_reply_t> Tree(
            xcb_query_tree_reply(Connection, xcb_query_tree(Connection, Root), nullptr));
        if (!Tree)
            return Windows;
        const xcb_window_t* Children = xcb_query_tree_children(Tree.get());
        const int Count = xcb_query_tree_children_length(Tree.get());
        std::vector<xcb_get_window_attributes_cookie_t> Cookies;
        for (int Index = 0; Index < Count; ++Index)
            Cookies.push_back(xcb_get_window_attributes(Connection, Children[Index]));
        for (int Index = 0; Index < Count; ++Index) {
            TReply<xcb_get_window_attributes_reply_t> Attributes(
                xcb_get_window_attributes_reply(Connection, Cookies[Index], nullptr));
            if (Attributes && Attributes->map_state != XCB_MAP_STATE_UNMAPPED &&
                !Attributes->override_redirect)
                Windows.push_back(Children[Index]);
        }
        return Windows;
    }

    // Brings the set of watched windows in line with the top-level windows there are now. New windows have
    // their present title checked when CheckNewTitles: a client usually names its window before mapping it,
    // which no event of ours can show.
    void Resync(bool CheckNewTitles) {
        const std::vector<xcb_window_t> Windows = TopLevelWindows();
        const std::unordered_set<xcb_window_t> Current(Windows.begin(), Windows.end());
        for (auto Iterator = Watched.begin(); Iterator != Watched.end();) {
            if (Current.count(Iterator->first) == 0) {
                const std::uint32_t NoEvents = XCB_EVENT_MASK_NO_EVENT;
                xcb_change_window_attributes(Connection, Iterator->first, XCB_CW_EVENT_MASK, &NoEvents);
                const xcb_window_t Gone = Iterator->first;
                const bool WasReported = !Iterator->second.OwnProcess;
                Iterator = Watched.erase(Iterator);
                if (WasReported)
                    Sink.WindowGone(Gone);
            } else {
                ++Iterator;
            }
        }
        for (xcb_window_t Window : Windows)
            if (Watched.count(Window) == 0)
                Subscribe(Window, CheckNewTitles);
    }

    void Subscribe(xcb_window_t Window, bool CheckTitle) {
        // Select first, read after: a change between the two is then both read and reported, twice with the
        // same title at worst.
        const std::uint32_t Mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_void_cookie_t Selected =
            xcb_change_window_attributes_checked(Connection, Window, XCB_CW_EVENT_MASK, &Mask);
        xcb_get_property_cookie_t PidCookie = RequestProperty(Window, NetWmPid, 1);
        xcb_get_property_cookie_t NetNameCookie = RequestProperty(Window, NetWmName, TitleReadLength32);
        xcb_get_property_cookie_t NameCookie = RequestProperty(Window, XCB_ATOM_WM_NAME, TitleReadLength32);
        TReply<xcb_get_property_reply_t> Pid = GetPropertyReply(PidCookie);
        TReply<xcb_get_property_reply_t> NetName = GetPropertyReply(NetNameCookie);
        TReply<xcb_get_property_reply_t> Name = GetPropertyReply(NameCookie);
        if (TReply<xcb_generic_error_t> Error(xcb_request_check(Connection, Selected)); Error)
            return; // already gone
        TWatchedWindow& State = Watched[Window];
        State.HasNetWmName = NetName != nullptr;
        State.OwnProcess = Cardinal(Pid.get()) == static_cast<std::uint32_t>(getpid());
        if (State.OwnProcess) {
            const std::uint32_t StructureOnly = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(Connection, Window, XCB_CW_EVENT_MASK, &StructureOnly);
            return;
        }
        if (CheckTitle)
            Report(Window, Title(State.HasNetWmName ? NetName.get() : Name.get()));
    }

    void Report(xcb_window_t Window, std::u16string_view NewTitle) { Sink.TitleChanged(Window, NewTitle); }

    void Forget(xcb_window_t Window) {
        const auto Found = Watched.find(Window);
        if (Found == Watched.end())
            return;
        const bool WasReported = !Found->second.OwnProcess;
        Watched.erase(Found);
        if (WasReported)
            Sink.WindowGone(Window);
    }

    void HandleTitleChange(const xcb_property_notify_event_t& Event) {
        const auto Found = Watched.find(Event.window);
        if (Found == Watched.end() || Found->second.OwnProcess)
            return;
        TWatchedWindow& State = Found->second;
        // The property the event names is the one read: the other may not have been updated yet.
        if (Event.atom == NetWmName) {
            State.HasNetWmName = Event.state == XCB_PROPERTY_NEW_VALUE;
            const xcb_atom_t Source = State.HasNetWmName ? NetWmName : xcb_atom_t{XCB_ATOM_WM_NAME};
            Report(Event.window,
                   Title(GetPropertyReply(RequestProperty(Event.window, Source, TitleReadLength32)).get()));
        } else if (!State.HasNetWmName) {
            Report(Event.window,
                   Title(GetPropertyReply(RequestProperty(Event.window, XCB_ATOM_WM_NAME, TitleReadLength32))
                             .get()));
        }
    }

    void Handle(const xcb_generic_event_t& Event) {
        switch (Event.response_type & 0x7F) {
        case XCB_PROPERTY_NOTIFY: {
            const auto& Property = reinterpret_cast<const xcb_property_notify_event_t&>(Event);
            if (Property.window == Root) {
                if (Property.atom == NetSupportingWmCheck) {
                    FindWindowManager();
                    Resync(true);
                } else if (Property.atom == NetClientList && WmCheckWindow != XCB_WINDOW_NONE) {
                    Resync(true);
                }
            } else if (Property.atom == NetWmName || Property.atom == XCB_ATOM_WM_NAME) {
                HandleTitleChange(Property);
            }
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto& Map = reinterpret_cast<const xcb_map_notify_event_t&>(Event);
            if (Map.event == Root && WmCheckWindow == XCB_WINDOW_NONE && !Map.override_redirect &&
                Watched.count(Map.window) == 0)
                Subscribe(Map.window, true);
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            // X hands a destroyed window's id to the next window at once: what was known of it must go.
            const auto& Destroy = reinterpret_cast<const xcb_destroy_notify_event_t&>(Event);
            Forget(Destroy.window);
            if (Destroy.window == WmCheckWindow && WmCheckWindow != XCB_WINDOW_NONE) {
                FindWindowManager();
                Resync(true);
            }
            break;
        }
        default:
            break; // errors of requests about windows that went away meanwhile, configure events, ...
        }
    }

    ITitleSink& Sink;
    xcb_connection_t* Connection = nullptr;
    xcb_window_t Root = XCB_WINDOW_NONE;
    xcb_window_t WmCheckWindow = XCB_WINDOW_NONE;
    xcb_atom_t NetWmName = XCB_ATOM_NONE, CompoundText = XCB_ATOM_NONE;
    xcb_atom_t NetClientList = XCB_ATOM_NONE, NetSupportingWmCheck = XCB_ATOM_NONE, NetWmPid = XCB_ATOM_NONE;
    std::unordered_map<xcb_window_t, TWatchedWindow> Watched;
};

} // namespace

TX11TitleSource::TX11TitleSource() = default;

TX11TitleSource::~TX11TitleSource() = default;

void TX11TitleSource::Run(ITitleSink& Sink, const std::function<void()>& OnListening) {
    if (Stop.Woken())
        return;
    TX11Watch Watch(Sink);
    Watch.Start();
    OnListening();
    Watch.Loop(Stop.Fd());
}

void TX11TitleSource::RequestStop() noexcept {
    Stop.Wake();
}
