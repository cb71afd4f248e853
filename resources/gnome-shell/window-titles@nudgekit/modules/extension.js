// GNOME 45 and later: the extension as an ES module.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

import {WindowTitles} from './windowTitles.js';

export default class WindowTitlesExtension extends Extension {
    enable() {
        this._titles = new WindowTitles({
            Gio, GLib, Display: global.display, Actors: () => global.get_window_actors(),
            WindowType: Meta.WindowType,
        });
        this._titles.enable();
    }

    disable() {
        this._titles?.disable();
        this._titles = null;
    }
}
