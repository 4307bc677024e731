// Runs before the game starts: language, the saves on IndexedDB, one writer per browser.
var Module = typeof Module !== 'undefined' ? Module : {};
(function () {
  var params = new URLSearchParams(window.location.search);
  var lang = params.get('lang') ||
      ((navigator.language || 'en').toLowerCase().indexOf('zh') === 0 ? 'zh' : 'en');
  // A 2:3 portrait frame as sharp as the screen, at most the largest design the art is made for.
  var dpr = window.devicePixelRatio || 1;
  var h = Math.min(window.innerHeight, window.innerWidth * 1.5) * dpr;
  h = Math.max(480, Math.min(1920, Math.round(h / 3) * 3));
  var args = ['--data-dir', '/data', '--lang', lang, '--size', (h * 2 / 3) + 'x' + h];
  if (params.get('seed') !== null) args.push('--seed', params.get('seed'));
  if (params.get('mute') !== null) args.push('--mute');
  // A replay (web/replay.js) brings its own seed, size and language.
  if (window.brambleReplayArgs) args = window.brambleReplayArgs(args);
  Module.arguments = args;
  Module.canvas = document.getElementById('canvas');
  Module.brambleReadOnly = false;

  var status = document.getElementById('status');
  Module.setStatus = function (text) { if (status) status.textContent = text || ''; };
  Module.onRuntimeInitialized = function () { Module.setStatus(''); };
  Module.printErr = function (text) { console.warn(text); };
  Module.print = function (text) { console.log(text); };

  function notice(text) {
    var n = document.getElementById('notice');
    if (n) { n.textContent = text; n.style.display = 'block'; }
  }

  // Saves go to IndexedDB after every settings commit. Two tabs would each write back their
  // own copy and lose the other's progress, so only the tab holding the lock writes.
  var syncing = false, again = false;
  Module.brambleSync = function () {
    if (Module.brambleReadOnly || typeof FS === 'undefined') return;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('bramble: saving to IndexedDB failed: ' + err);
      if (again) { again = false; Module.brambleSync(); }
    });
  };
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') Module.brambleSync();
  });

  function takeWriterRole(done) {
    var name = 'bramble-saves';
    if (navigator.locks && navigator.locks.request) {
      navigator.locks.request(name, { ifAvailable: true }, function (lock) {
        done(lock !== null);
        // Held for the life of the tab.
        return lock ? new Promise(function () {}) : undefined;
      });
      return;
    }
    if (typeof BroadcastChannel === 'undefined') { done(true); return; }
    // Without Web Locks (a page not served from a secure origin): ask whether a tab answers.
    var channel = new BroadcastChannel(name), answered = false;
    channel.onmessage = function (e) {
      if (e.data === 'who') channel.postMessage('me');
      else if (e.data === 'me') answered = true;
    };
    channel.postMessage('who');
    setTimeout(function () {
      if (answered) { channel.onmessage = null; channel.close(); }
      done(!answered);
    }, 200);
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    addRunDependency('bramble-saves');
    takeWriterRole(function (writer) {
      Module.brambleReadOnly = !writer;
      if (!writer) {
        notice(lang === 'zh' ? '游戏已在另一个标签页中打开：此页不会保存进度。'
                             : 'Bramble is open in another tab: progress in this tab is not saved.');
      }
      FS.mkdir('/data');
      FS.mount(IDBFS, {}, '/data');
      FS.syncfs(true, function (err) {
        if (err) console.warn('bramble: reading saves from IndexedDB failed: ' + err);
        removeRunDependency('bramble-saves');
      });
    });
  });

  // The automation console, as on the desktop: one command, its output lines.
  window.bramble = {
    command: function (line) { return Module.ccall('bramble_command', 'string', ['string'], [line]); },
    readOnly: function () { return Module.brambleReadOnly; },
    // True while a copy to IndexedDB is under way or waiting to start.
    saving: function () { return syncing || again; }
  };
})();
