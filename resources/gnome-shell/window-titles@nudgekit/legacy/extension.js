// GNOME 43 and 44: the extension as a legacy script.
const {Gio, GLib, Meta} = imports.gi;
const Me = imports.misc.extensionUtils.getCurrentExtension();
const {WindowTitles} = Me.imports.windowTitles;

class WindowTitlesExtension {
    enable() {
        this._titles = new WindowTitles({
            Gio, GLib, Display: global.display, Actors: () => global.get_window_actors(),
            WindowType: Meta.WindowType,
        });
        this._titles.enable();
    }

    disable() {
        if (this._titles)
            this._titles.disable();
        this._titles = null;
    }
}

function init() {
    return new WindowTitlesExtension();
}
