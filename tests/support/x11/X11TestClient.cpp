#include "X11TestClient.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {
struct TFree {
    void operator()(void* Pointer) const { std::free(Pointer); }
};
template <typename T> using TReply = std::unique_ptr<T, TFree>;
} // namespace

TX11TestClient::TX11TestClient() {
    int ScreenNumber = 0;
    xcb_connection_t* Candidate = xcb_connect(nullptr, &ScreenNumber);
    if (xcb_connection_has_error(Candidate) != 0) {
        xcb_disconnect(Candidate);
        return;
    }
    Connection = Candidate;
    xcb_screen_iterator_t Screens = xcb_setup_roots_iterator(xcb_get_setup(Connection));
    for (int Index = 0; Index < ScreenNumber; ++Index)
        xcb_screen_next(&Screens);
    Screen = Screens.data;
}

TX11TestClient::~TX11TestClient() {
    if (Connection != nullptr)
        xcb_disconnect(Connection);
}

xcb_atom_t TX11TestClient::Atom(std::string_view Name) {
    TReply<xcb_intern_atom_reply_t> Reply(xcb_intern_atom_reply(
        Connection, xcb_intern_atom(Connection, 0, static_cast<std::uint16_t>(Name.size()), Name.data()),
        nullptr));
    return Reply ? Reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t TX11TestClient::CreateTopLevel(std::string_view Title, TWindowOptions Options) {
    const xcb_window_t Window = Options.Id != XCB_WINDOW_NONE ? Options.Id : xcb_generate_id(Connection);
    xcb_create_window(Connection, XCB_COPY_FROM_PARENT, Window, Screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, Screen->root_visual, 0, nullptr);
    SetTitle(Window, Title, Options.LegacyOnly ? tpWmName : tpBoth);
    if (Options.Pid != 0)
        xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Window, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
                            32, 1, &Options.Pid);
    xcb_map_window(Connection, Window);
    Sync();
    return Window;
}

xcb_window_t TX11TestClient::CreateChild(xcb_window_t Parent) {
    const xcb_window_t Window = xcb_generate_id(Connection);
    xcb_create_window(Connection, XCB_COPY_FROM_PARENT, Window, Parent, 0, 0, 50, 20, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, Screen->root_visual, 0, nullptr);
    xcb_map_window(Connection, Window);
    Sync();
    return Window;
}

void TX11TestClient::SetTitle(xcb_window_t Window, std::string_view Utf8Title, TTitleProperty Property) {
    const xcb_atom_t Utf8String = Atom("UTF8_STRING");
    if (Property != tpWmName)
        xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Window, Atom("_NET_WM_NAME"), Utf8String, 8,
                            static_cast<std::uint32_t>(Utf8Title.size()), Utf8Title.data());
    if (Property != tpNetWmName)
        xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Window, XCB_ATOM_WM_NAME, Utf8String, 8,
                            static_cast<std::uint32_t>(Utf8Title.size()), Utf8Title.data());
    xcb_flush(Connection);
}

void TX11TestClient::SetLegacyTitle(xcb_window_t Window, std::string_view Type, std::string_view Bytes) {
    xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Window, XCB_ATOM_WM_NAME, Atom(Type), 8,
                        static_cast<std::uint32_t>(Bytes.size()), Bytes.data());
    xcb_flush(Connection);
}

void TX11TestClient::DeleteNetWmName(xcb_window_t Window) {
    xcb_delete_property(Connection, Window, Atom("_NET_WM_NAME"));
    xcb_flush(Connection);
}

void TX11TestClient::Destroy(xcb_window_t Window) {
    xcb_destroy_window(Connection, Window);
    Sync();
}

void TX11TestClient::Sync() {
    std::free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
}

bool TX11TestClient::HasWindowManager() {
    TReply<xcb_get_property_reply_t> Check(
        xcb_get_property_reply(Connection,
                               xcb_get_property(Connection, 0, Screen->root, Atom("_NET_SUPPORTING_WM_CHECK"),
                                                XCB_ATOM_WINDOW, 0, 1),
                               nullptr));
    return Check && xcb_get_property_value_length(Check.get()) == 4;
}

bool TX11TestClient::WaitUntilTopLevel(xcb_window_t Window) {
    Sync();
    if (!HasWindowManager())
        return true;
    const xcb_atom_t ClientList = Atom("_NET_CLIENT_LIST");
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < Deadline) {
        TReply<xcb_get_property_reply_t> List(xcb_get_property_reply(
            Connection,
            xcb_get_property(Connection, 0, Screen->root, ClientList, XCB_ATOM_WINDOW, 0, 1u << 16),
            nullptr));
        if (List) {
            const auto* Windows = static_cast<const xcb_window_t*>(xcb_get_property_value(List.get()));
            const int Count = xcb_get_property_value_length(List.get()) / 4;
            for (int Index = 0; Index < Count; ++Index)
                if (Windows[Index] == Window)
                    return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
