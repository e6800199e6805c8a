// Runs inside the game's script before the game starts. The event log's folder (where the
// game's data folder lands with the browser build's HOME, /home/web_user) lives in the browser's
// persistent storage: read back before the game starts (once the module is in: the read writes
// into its memory), saved when the game asks.
var PHALANX_STORAGE = '/home/web_user/.local/share/phalanx';

Module['preRun'] = (Module['preRun'] || []).concat(function () {
  FS.mkdirTree(PHALANX_STORAGE);
  FS.mount(IDBFS, {}, PHALANX_STORAGE);
  addRunDependency('phalanx-storage');
  FS.syncfs(true, function (error) {
    // Private windows may refuse the database: the game then plays with a log for this visit.
    if (error) console.warn('phalanx: saved data could not be read (' + error + '); nothing will be kept');
    removeRunDependency('phalanx-storage');
  });
});

// The page's configuration: settings.json beside index.html names the collector the progress
// reports go to ({"analytics": {"url": ..., "key": ...}}); the game reads its text at start.
// Without one (or with no URL in it) nothing leaves the page. Asked for as the script starts,
// so that it arrives while the module compiles rather than after it.
(function () {
  var settings = fetch('settings.json', {cache: 'no-store', credentials: 'same-origin'})
    .then(function (r) { return r.ok ? r.text() : ''; })
    .catch(function () { return ''; });
  Module['preRun'] = Module['preRun'].concat(function () {
    addRunDependency('phalanx-settings');
    settings.then(function (text) {
      Module['phalanxSettings'] = text;
      removeRunDependency('phalanx-settings');
    });
  });
})();

// A replay to play back (?replay=) is put in the file the game is told to read, before it starts.
Module['preRun'] = Module['preRun'].concat(function () {
  var args = Module['arguments'] || [];
  var at = args.indexOf('--replay');
  if (at < 0) return;
  var path = args[at + 1];
  function put(bytes) { FS.writeFile(path, bytes); }
  if (!Module['replaySource']) {
    // Dropped on the page and kept for this reload (index.html).
    var kept = sessionStorage.getItem('phalanx-dropped-replay');
    if (kept === null) return;  // the game then says it cannot read the file
    var text = atob(kept), bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    put(bytes);
    return;
  }
  addRunDependency('phalanx-replay');
  fetch(Module['replaySource'])
    .then(function (r) {
      if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
      return r.arrayBuffer();
    })
    .then(function (buffer) { put(new Uint8Array(buffer)); })
    .catch(function (error) { console.warn('phalanx: the replay could not be fetched (' + error + ')'); })
    .finally(function () { removeRunDependency('phalanx-replay'); });
});

// One save at a time; requests made during a save fold into one more save after it.
(function () {
  var saving = false, again = false;
  function save() {
    saving = true;
    again = false;
    FS.syncfs(false, function (error) {
      if (error) console.warn('phalanx: saving failed (' + error + ')');
      saving = false;
      if (again) save();
    });
  }
  Module['phalanxSaveStorage'] = function () {
    if (saving) again = true;
    else save();
  };
  Module['phalanxSaving'] = function () { return saving || again; };
})();

// A page being left sends by beacon the batch under way, or else what its log still holds; the
// next visit sends it again unless it was acknowledged, and the collector keeps one copy per event.
window.addEventListener('pagehide', function () {
  if (Module['_phalanx_leave_page']) Module['_phalanx_leave_page']();
  var beacon = Module['phalanxBeacon'];
  if (beacon && navigator.sendBeacon) navigator.sendBeacon(beacon.url, new Blob([beacon.body], {type: 'text/plain'}));
});
