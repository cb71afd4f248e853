// The part of the extension that both of its forms share: it follows the shell's windows and exports their
// titles on the session bus. It imports nothing itself, since GNOME 43/44 load it as a legacy script and
// GNOME 45 and later as an ES module; each form hands in Gio, GLib and the shell's display.

const BusName = 'io.github.nudgekit.WindowTitles';
const ObjectPath = '/io/github/nudgekit/WindowTitles';
const InterfaceVersion = 1;

const InterfaceXml = `
<node>
  <interface name="io.github.nudgekit.WindowTitles">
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
        this._DisplayHandler = 0;
        this._OwnerId = 0;
        this._Exported = null;
    }

    enable() {
        this._Exported = this._Gio.DBusExportedObject.wrapJSObject(InterfaceXml, this);
        this._Exported.export(this._Gio.DBus.session, ObjectPath);
        this._OwnerId = this._Gio.bus_own_name_on_connection(this._Gio.DBus.session, BusName,
            this._Gio.BusNameOwnerFlags.NONE, null, null);
        this._DisplayHandler = this._Display.connect('window-created', (display, window) => {
            this._Follow(window);
            this._Announce(window);
        });
        for (const actor of this._Actors())
            this._Follow(actor.get_meta_window());
    }

    disable() {
        if (this._DisplayHandler)
            this._Display.disconnect(this._DisplayHandler);
        this._DisplayHandler = 0;
        for (const [window, handlers] of this._Windows)
            handlers.forEach(handler => window.disconnect(handler));
        this._Windows.clear();
        if (this._OwnerId)
            this._Gio.bus_unown_name(this._OwnerId);
        this._OwnerId = 0;
        if (this._Exported)
            this._Exported.unexport();
        this._Exported = null;
    }

    // Bus members, called through the exported object.
    GetWindows() {
        return [...this._Windows.keys()].filter(window => this._Shown(window))
            .map(window => [window.get_id(), window.get_title() ?? '', this._Pid(window)]);
    }

    get Version() {
        return InterfaceVersion;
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

    _Emit(name, signature, values) {
        if (this._Exported)
            this._Exported.emit_signal(name, new this._GLib.Variant(signature, values));
    }
}
