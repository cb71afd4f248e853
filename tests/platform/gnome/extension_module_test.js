// Loads the extension's GNOME 45+ form (an ES module) in gjs with the shell's own modules stubbed, enables it
// against a fake display and fake windows, and checks what it says on the session bus; then disables it.
// Run inside a session bus of its own: dbus-run-session -- gjs -m extension_module_test.js EXTENSION_FOLDER
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import System from 'system';

const [Folder] = System.programArgs;
const BusName = 'io.github.nudgekit.WindowTitles';
const ObjectPath = '/io/github/nudgekit/WindowTitles';

function fail(message) {
    printerr(`FAILED: ${message}`);
    System.exit(1);
}

function check(condition, message) {
    if (!condition)
        fail(message);
}

// The imports gjs cannot have outside the shell point to small stubs in a scratch copy of the extension.
const Stubs = {
    'gi://Meta': 'export default {WindowType: {NORMAL: 0, DIALOG: 3, MODAL_DIALOG: 4, MENU: 6}};\n',
    'resource:///org/gnome/shell/extensions/extension.js':
        'export class Extension { constructor(metadata) { this.metadata = metadata; } }\n',
};
const Scratch = GLib.dir_make_tmp('nudgekit-extension-XXXXXX');
let StubCount = 0;
for (const name of ['extension.js', 'windowTitles.js', 'metadata.json']) {
    let [, bytes] = GLib.file_get_contents(`${Folder}/${name}`);
    let text = new TextDecoder().decode(bytes);
    for (const [from, stub] of Object.entries(Stubs)) {
        if (!text.includes(`'${from}'`))
            continue;
        const stubName = `stub${StubCount++}.js`;
        GLib.file_set_contents(`${Scratch}/${stubName}`, stub);
        text = text.replaceAll(`'${from}'`, `'./${stubName}'`);
    }
    check(!/from '(resource|gi:\/\/(?!Gio'|GLib'))/.test(text), `${name} imports something this test does not stub`);
    GLib.file_set_contents(`${Scratch}/${name}`, text);
}

// Objects with signals, enough for what the extension connects to.
class FakeEmitter {
    constructor() {
        this.handlers = new Map();
        this.nextId = 1;
    }
    connect(name, callback) {
        this.handlers.set(this.nextId, {name, callback});
        return this.nextId++;
    }
    disconnect(id) {
        check(this.handlers.delete(id), `disconnect of unknown handler ${id}`);
    }
    emit(name, ...args) {
        for (const {name: signal, callback} of [...this.handlers.values()]) {
            if (signal === name)
                callback(this, ...args);
        }
    }
}

class FakeWindow extends FakeEmitter {
    constructor(id, title, pid, type = 0) {
        super();
        Object.assign(this, {id, title, pid, type});
    }
    get_id() { return this.id; }
    get_title() { return this.title; }
    get_pid() { return this.pid; }
    get_window_type() { return this.type; }
    setTitle(title) {
        this.title = title;
        this.emit('notify::title');
    }
}

const display = new FakeEmitter();
const existing = new FakeWindow(7, 'There before', 321);
globalThis.global = {display, get_window_actors: () => [{get_meta_window: () => existing}]};

function connect() {
    const address = Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, null);
    return Gio.DBusConnection.new_for_address_sync(address,
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, null,
        null);
}

// A connection that subscribes and watches the bus as Nudgekit does, and another program's, which asks for
// everything it can.
const watcher = connect();
const other = connect();
const received = [];
const overheard = [];
for (const [connection, into] of [[watcher, received], [other, overheard]]) {
    connection.signal_subscribe(BusName, BusName, null, ObjectPath, null, Gio.DBusSignalFlags.NONE,
        (c, sender, path, iface, signal, parameters) => into.push([signal, ...parameters.deepUnpack()]));
}

// Spins the main loop until condition holds; the deadline only bounds a failure.
function waitFor(condition, what) {
    const deadline = GLib.get_monotonic_time() + 20 * GLib.USEC_PER_SEC;
    const tick = GLib.timeout_add(GLib.PRIORITY_DEFAULT, 100, () => GLib.SOURCE_CONTINUE);
    while (!condition()) {
        if (GLib.get_monotonic_time() > deadline)
            fail(`timed out waiting for ${what}`);
        GLib.MainContext.default().iteration(true);
    }
    GLib.source_remove(tick);
}

// Calls the extension from a connection (the watcher's unless told); the extension answers from this
// thread's main loop. Returns the answer, or the error.
function tryCall(iface, method, parameters = null, from = watcher) {
    let result = null;
    from.call(BusName, ObjectPath, iface, method, parameters, null, Gio.DBusCallFlags.NONE, -1, null,
        (connection, res) => {
            try {
                result = connection.call_finish(res).deepUnpack();
            } catch (error) {
                result = error;
            }
        });
    waitFor(() => result !== null, `${method}'s answer`);
    return result;
}

function call(iface, method, parameters = null, from = watcher) {
    const result = tryCall(iface, method, parameters, from);
    check(!(result instanceof GLib.Error), `${method} failed: ${result}`);
    return result;
}

function checkDenied(result, what) {
    check(result instanceof GLib.Error && result.matches(Gio.DBusError, Gio.DBusError.ACCESS_DENIED),
        `${what}: ${result}`);
}

function nameHasOwner() {
    return other.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
        'NameHasOwner', new GLib.Variant('(s)', [BusName]), null, Gio.DBusCallFlags.NONE, -1, null)
        .deepUnpack()[0];
}

const {default: WindowTitlesExtension} = await import(`file://${Scratch}/extension.js`);
const extension = new WindowTitlesExtension({uuid: 'window-titles@nudgekit'});
extension.enable();
waitFor(nameHasOwner, 'the bus name');

// Nobody subscribed: no window is followed, and no one is told about any.
const [version] = call('org.freedesktop.DBus.Properties', 'Get', new GLib.Variant('(ss)', [BusName, 'Version']));
check(version.deepUnpack() >= 2, `Version: ${version.deepUnpack()}`);
check(display.handlers.size === 0 && existing.handlers.size === 0, 'windows are followed before a subscription');
checkDenied(tryCall(BusName, 'GetWindows'), 'GetWindows before subscribing');

call(BusName, 'Subscribe');
const [windows] = call(BusName, 'GetWindows');
check(JSON.stringify(windows) === JSON.stringify([[7, 'There before', 321]]), `GetWindows: ${JSON.stringify(windows)}`);
checkDenied(tryCall(BusName, 'GetWindows', null, other), "another client's GetWindows");

const created = new FakeWindow(8, null, 0);
display.emit('window-created', created); // no title yet: nothing to say
created.setTitle('Opened later');
existing.setTitle('Changed');
const menu = new FakeWindow(9, 'A menu', 0, 6);
display.emit('window-created', menu);
menu.setTitle('Still a menu');
existing.emit('unmanaged');
waitFor(() => received.length >= 3, 'three signals');

const expected = [['TitleChanged', 8, 'Opened later', 0], ['TitleChanged', 7, 'Changed', 321], ['WindowGone', 7]];
check(JSON.stringify(received) === JSON.stringify(expected), `signals: ${JSON.stringify(received)}`);
// Every signal was addressed to the subscriber alone: the other client, whose match rule would take a
// broadcast, heard none (the bus keeps one sender's messages in order, so its ping comes after them).
call('org.freedesktop.DBus.Peer', 'Ping', null, other);
check(overheard.length === 0, `another client heard: ${JSON.stringify(overheard)}`);

// A second subscriber that leaves the bus ends its own subscription only; the last one's leaving ends the
// following of windows.
const leaver = connect();
call(BusName, 'Subscribe', null, leaver);
leaver.close_sync(null);
waitFor(() => extension._titles._Subscribers.size === 1, 'the extension to see the subscriber leave');
created.setTitle('Still followed');
waitFor(() => received.length === 4, 'the title after the other subscriber left');
watcher.close_sync(null);
waitFor(() => display.handlers.size === 0 && created.handlers.size === 0, 'the following to end');
checkDenied(tryCall(BusName, 'GetWindows', null, other), 'GetWindows after the subscriber left');

// A subscription that is still there when the extension is turned off ends with it.
call(BusName, 'Subscribe', null, other);
check(display.handlers.size === 1, 'a new subscription does not follow the windows again');
extension.disable();
for (const [what, emitter] of [['display', display], ['window', created], ['menu', menu], ['gone window', existing]])
    check(emitter.handlers.size === 0, `the ${what} keeps ${emitter.handlers.size} handlers after disable`);
waitFor(() => !nameHasOwner(), 'the bus name to go');

GLib.spawn_command_line_sync(`rm -rf ${Scratch}`);
print('The extension module loads, tells only its subscribers, and cleans up.');
