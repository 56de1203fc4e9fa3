// Runs inside the node build's module before main (linked with --pre-js): the game sees the host's
// environment variables (content and config folders, seeds), as the native game does.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
    for (var name in process.env) ENV[name] = process.env[name];
});
