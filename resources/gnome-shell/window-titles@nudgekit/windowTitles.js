// The part of the extension that both of its forms share: it follows the shell's windows and tells their
// titles to its subscribers on the session bus. It imports nothing itself, since GNOME 43/44 load it as a
// legacy script and GNOME 45 and later as an ES module; each form hands in Gio, GLib and the shell's display.

const BusName = 'io.github.nudgekit.WindowTitles';
const ObjectPath = '/io/github/nudgekit/WindowTitles';
const InterfaceName = 'io.github.nudgekit.WindowTitles';
// 2: titles go only to clients that subscribed.
const InterfaceVersion = 2;
const AccessDenied = 'org.freedesktop.DBus.Error.AccessDenied';

const InterfaceXml = `
<node>
  <interface name="io.github.nudgekit.WindowTitles">
    <method name="Subscribe"/>
    <method name="GetWindows">
      <arg type="a(tsu)" direction="out" name="windows"/>
    </method>
    <signal name="TitleChanged">
      <arg type="t" name="id"/>
      <arg type="s" name="title"/>
      <arg type="u" name="pid"/>
    </signal>
    <signal name="WindowGone">
      <arg type="t" name="id"/>
    </signal>
    <property name="Version" type="u" access="read"/>
  </interface>
</node>`;

// Window titles hold private things (a private browsing window's page, a document's name, a chat), so they
// go to no one but the clients that subscribed: each signal is addressed to each of them, never broadcast,
// and GetWindows answers only them. A subscription ends when its client leaves the bus; while nobody
// subscribes, no window is followed at all.
export class WindowTitles {
    // Gio and GLib: the introspected modules; Display: global.display; Actors: a function returning
    // global.get_window_actors(); WindowType: Meta.WindowType.
    constructor({Gio, GLib, Display, Actors, WindowType}) {
        this._Gio = Gio;
        this._GLib = GLib;
        this._Display = Display;
        this._Actors = Actors;
        this._ShownTypes = [WindowType.NORMAL, WindowType.DIALOG, WindowType.MODAL_DIALOG];
        this._Windows = new Map(); // window -> [handler ids]
        this._Subscribers = new Map(); // unique bus name -> name watch id
        this._DisplayHandler = 0;
        this._OwnerId = 0;
        this._Exported = null;
        this._Connection = null;
    }

    enable() {
        this._Connection = this._Gio.DBus.session;
        this._Exported = this._Gio.DBusExportedObject.wrapJSObject(InterfaceXml, this);
        this._Exported.export(this._Connection, ObjectPath);
        this._OwnerId = this._Gio.bus_own_name_on_connection(this._Connection, BusName,
            this._Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        for (const watch of this._Subscribers.values())
            this._Gio.bus_unwatch_name(watch);
        this._Subscribers.clear();
        this._StopFollowing();
        if (this._OwnerId)
            this._Gio.bus_unown_name(this._OwnerId);
        this._OwnerId = 0;
        if (this._Exported)
            this._Exported.unexport();
        this._Exported = null;
        this._Connection = null;
    }

    // Bus members, called through the exported object.
    SubscribeAsync(parameters, invocation) {
        const client = invocation.get_sender();
        if (!this._Subscribers.has(client)) {
            // Called at once when the client has already gone.
            this._Subscribers.set(client, this._Gio.bus_watch_name_on_connection(this._Connection, client,
                this._Gio.BusNameWatcherFlags.NONE, null, () => this._Unsubscribe(client)));
            this._StartFollowing();
        }
        invocation.return_value(null);
    }

    GetWindowsAsync(parameters, invocation) {
        if (!this._Subscribers.has(invocation.get_sender())) {
            invocation.return_dbus_error(AccessDenied, 'Only a subscribed client may ask for the windows.');
            return;
        }
        const windows = [...this._Windows.keys()].filter(window => this._Shown(window))
            .map(window => [window.get_id(), window.get_title() ?? '', this._Pid(window)]);
        invocation.return_value(new this._GLib.Variant('(a(tsu))', [windows]));
    }

    get Version() {
        return InterfaceVersion;
    }

    _Unsubscribe(client) {
        const watch = this._Subscribers.get(client);
        if (watch === undefined)
            return;
        this._Gio.bus_unwatch_name(watch);
        this._Subscribers.delete(client);
        if (this._Subscribers.size === 0)
            this._StopFollowing();
    }

    _StartFollowing() {
        if (this._DisplayHandler)
            return;
        this._DisplayHandler = this._Display.connect('window-created', (display, window) => {
            this._Follow(window);
            this._Announce(window);
        });
        for (const actor of this._Actors())
            this._Follow(actor.get_meta_window());
    }

    _StopFollowing() {
        if (this._DisplayHandler)
            this._Display.disconnect(this._DisplayHandler);
        this._DisplayHandler = 0;
        for (const [window, handlers] of this._Windows)
            handlers.forEach(handler => window.disconnect(handler));
        this._Windows.clear();
    }

    _Follow(window) {
        if (!window || this._Windows.has(window))
            return;
        this._Windows.set(window, [
            window.connect('notify::title', () => this._Announce(window)),
            window.connect('unmanaged', () => this._Forget(window)),
        ]);
    }

    _Forget(window) {
        const handlers = this._Windows.get(window);
        if (!handlers)
            return;
        handlers.forEach(handler => window.disconnect(handler));
        this._Windows.delete(window);
        this._Emit('WindowGone', '(t)', [window.get_id()]);
    }

    _Announce(window) {
        const title = window.get_title();
        // A window often gets its title only after it was created; it is announced then.
        if (title === null || !this._Shown(window))
            return;
        this._Emit('TitleChanged', '(tsu)', [window.get_id(), title, this._Pid(window)]);
    }

    _Shown(window) {
        return this._ShownTypes.includes(window.get_window_type());
    }

    _Pid(window) {
        const pid = window.get_pid();
        return pid > 0 ? pid : 0;
    }

    // Addressed to each subscriber: a signal with a destination reaches that client alone.
    _Emit(name, signature, values) {
        if (!this._Connection)
            return;
        for (const client of this._Subscribers.keys()) {
            this._Connection.emit_signal(client, ObjectPath, InterfaceName, name,
                new this._GLib.Variant(signature, values));
        }
    }
}
