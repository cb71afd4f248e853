// The shell starts ibus-daemon from an idle callback shortly after it starts; in a headless test session that
// start can hang the shell in the forked child. Replacing the spawn before the idle runs leaves ibus out.
const {IBusManager} = imports.misc.ibusManager;

function init() {
    IBusManager.prototype._spawn = function () {};
    return {enable() {}, disable() {}};
}
