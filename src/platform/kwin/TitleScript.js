// Runs inside KWin and tells Nudgekit about the titles of this desktop's windows, by calling back the object
// that Nudgekit exports on the session bus. KWin 5.27 calls windows "clients" (clientList, clientAdded,
// clientRemoved); KWin 6 calls them "windows"; everything else used here is the same in both.
// Nudgekit puts its own unique bus name in place of NUDGEKIT_BUS_NAME before it loads the script.
(function () {
    "use strict";
    var Service = "NUDGEKIT_BUS_NAME";
    var Path = "/org/nudgekit/WindowTitles";
    var Interface = "org.nudgekit.WindowTitles";

    // Our own handle per window, since KWin's are not the same kind of value in both versions. Windows are
    // told apart by KWin's own id for them, not by their object here: when another script's engine goes
    // (another copy of Nudgekit stopped), KWin 5.27 hands this script a new object for a window it already
    // knew, and its closing would go unseen.
    var Ids = new Map();
    var NextId = 1;

    function Key(Window) {
        var Internal = Window.internalId;
        return Internal === undefined || Internal === null ? Window : String(Internal);
    }

    // Programs' own windows only: no panels, desktop, notifications, on-screen displays or popup menus.
    // Windows of X11 programs (through Xwayland; only they have an X window id) are left to Nudgekit's X11
    // watcher, which runs beside this script, so that no title is reported twice.
    function Watched(Window) {
        return !Window.specialWindow && !Window.popupWindow && !Window.outline && !(Window.windowId > 0);
    }

    function Report(Window) {
        callDBus(Service, Path, Interface, "Title", Ids.get(Key(Window)), String(Window.caption),
                 String(Window.pid));
    }

    function Watch(Window, IsNew) {
        if (!Window || Ids.has(Key(Window)) || !Watched(Window))
            return;
        Ids.set(Key(Window), String(NextId++));
        Window.captionChanged.connect(function () {
            if (Ids.has(Key(Window)))
                Report(Window);
        });
        // A window that was there before is reported at its next change, so only new ones are sent now.
        if (IsNew)
            Report(Window);
    }

    function Forget(Window) {
        var Id = Ids.get(Key(Window));
        if (Id === undefined)
            return;
        Ids.delete(Key(Window));
        callDBus(Service, Path, Interface, "Gone", Id);
    }

    var Existing = workspace.windowList ? workspace.windowList() : workspace.clientList();
    for (var Index = 0; Index < Existing.length; ++Index)
        Watch(Existing[Index], false);
    (workspace.windowAdded || workspace.clientAdded).connect(function (Window) {
        Watch(Window, true);
    });
    (workspace.windowRemoved || workspace.clientRemoved).connect(Forget);
    // KWin runs a script on its own main thread, so no window came or went between the list and here.
    callDBus(Service, Path, Interface, "Listening");
})();
