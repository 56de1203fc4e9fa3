// Runs inside the game's module before main (linked with --pre-js): the page's side of the game.
// - Settings live in the browser's IndexedDB: the settings folder is read in before main starts and
//   written back a moment after the game changes it, and when the page is hidden or closed. The
//   game writes a file whole and renames it over the old one, and a write-back stores all changed
//   files in one transaction, so a failed save leaves the stored settings as they were.
// - The control scheme: the page's guess (a finger or a mouse) unless the player chose one.
// - Audio starts on the first key, click or touch, as browsers require.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
    var dir = '/settings';
    ENV['VORN_CONFIG_DIR'] = dir;
    FS.mkdir(dir);
    FS.mount(IDBFS, {}, dir);
    var saving = true, again = false; // until the stored settings have been read in
    addRunDependency('settings');
    FS.syncfs(true, function (error) {
        if (error) console.warn('Settings could not be read from browser storage: ' + error);
        saving = false;
        // The page's guess of the control scheme, unless the player has chosen one in the menu.
        if (Module['detectedTouch'] !== undefined) {
            var chosen = false;
            try {
                chosen = 'TouchScheme' in JSON.parse(FS.readFile(dir + '/settings.json', {encoding: 'utf8'}));
            } catch (e) {}
            if (!chosen) Module['arguments'].push(Module['detectedTouch'] ? '--touch' : '--no-touch');
        }
        removeRunDependency('settings');
    });
    function save() {
        if (saving) { again = true; return; }
        saving = true;
        FS.syncfs(false, function (error) {
            if (error) console.warn('Settings could not be saved to browser storage: ' + error);
            saving = false;
            if (again) { again = false; save(); }
        });
    }
    setInterval(save, 2000); // only changed files are written
    document.addEventListener('visibilitychange', function () { if (document.hidden) save(); });
    window.addEventListener('pagehide', save);

    function resumeAudio() {
        if (typeof AL === 'undefined' || !AL.contexts) return;
        for (var id in AL.contexts) {
            var c = AL.contexts[id];
            if (c && c.audioCtx && c.audioCtx.state === 'suspended') c.audioCtx.resume();
        }
    }
    ['pointerdown', 'touchstart', 'keydown'].forEach(function (type) {
        window.addEventListener(type, resumeAudio, {capture: true});
    });
});
