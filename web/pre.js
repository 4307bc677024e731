// Runs before the game starts: its options, the saves on IndexedDB, one writer per browser.
var Module = typeof Module !== 'undefined' ? Module : {};
(function () {
  var params = new URLSearchParams(window.location.search);
  // loading.js has chosen the language (and set the page's texts in it).
  var lang = Module.brambleLang || 'en';

  // screen.js adds the size and the safe area.
  var args = ['--data-dir', '/data', '--lang', lang];
  if (params.get('seed') !== null) args.push('--seed', params.get('seed'));
  if (params.get('mute') !== null) args.push('--mute');
  // A replay (web/replay.js) brings its own seed, size and language.
  if (window.brambleReplayArgs) args = window.brambleReplayArgs(args);
  Module.arguments = args;
  Module.canvas = document.getElementById('canvas');
  Module.brambleReadOnly = false;

  Module.setStatus = function () {};  // the page's own progress bar tells
  Module.postRun = (Module.postRun || []).concat(function () {
    requestAnimationFrame(function () { if (Module.brambleStarted) Module.brambleStarted(); });
  });
  // The game's own lines are diagnostics; anything else on its standard error (SDL's, the
  // runtime's) is a warning.
  Module.printErr = function (text) {
    if (String(text).indexOf('[bramble] ') === 0) console.debug(text); else console.warn(text);
  };
  Module.print = function (text) { console.log(text); };

  function notice(text) {
    var n = document.getElementById('notice');
    if (n) { n.textContent = text; n.style.display = 'block'; }
  }

  // Saves go to IndexedDB after every settings commit. Two tabs would each write back their
  // own copy and lose the other's progress, so only the tab holding the lock writes.
  var syncing = false, again = false;
  Module.brambleSync = function () {
    if (Module.brambleReadOnly || typeof FS === 'undefined' || !FS.syncfs) return;
    if (syncing) { again = true; return; }
    syncing = true;
    again = false;
    var written = pendingStamp;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('bramble: saving to IndexedDB failed: ' + err);
      else if (written && written === pendingStamp) dropPending();
      if (again) Module.brambleSync();
    });
  };

  // IndexedDB writes only asynchronously, and a page that goes (a tab closed, the browser quit)
  // drops a copy still under way. So the page's going also leaves the save files, as they are at
  // that moment, in localStorage, which writes at once; the next start takes them from there
  // when IndexedDB missed them.
  var kPending = 'bramble-pending-saves', pendingStamp = 0;
  function dropPending() {
    try { localStorage.removeItem(kPending); } catch (e) { /* storage off */ }
    pendingStamp = 0;
  }
  function keepPending() {
    if (Module.brambleReadOnly || typeof FS === 'undefined' || !FS.readdir) return;
    try {
      var files = {};
      FS.readdir('/data').forEach(function (name) {
        if (name.indexOf('settings.db') !== 0) return;
        var bytes = FS.readFile('/data/' + name), text = '';
        for (var i = 0; i < bytes.length; i += 0x8000) {
          text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        }
        files[name] = btoa(text);
      });
      pendingStamp = Date.now();
      localStorage.setItem(kPending, JSON.stringify({ stamp: pendingStamp, files: files }));
    } catch (e) {
      console.warn('bramble: no last-moment copy of the saves: ' + e);
    }
  }
  // Before the game opens its saves: a copy left by a page that went wins over IndexedDB's.
  function takePending() {
    var pending = null;
    try { pending = JSON.parse(localStorage.getItem(kPending) || 'null'); } catch (e) { /* none */ }
    if (!pending || !pending.files) return;
    Object.keys(pending.files).forEach(function (name) {
      var text = atob(pending.files[name]), bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      FS.writeFile('/data/' + name, bytes);
    });
    pendingStamp = pending.stamp;
  }
  function leaving() {
    keepPending();
    Module.brambleSync();
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') leaving();
  });
  window.addEventListener('pagehide', leaving);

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

  // Once the writing tab has closed (its lock freed); only where Web Locks are.
  function whenOtherTabGoes(done) {
    if (!navigator.locks || !navigator.locks.request) return;
    // Taken and let go at once: this tab stays read-only until it is reloaded.
    navigator.locks.request('bramble-saves', function () { done(); });
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    addRunDependency('bramble-saves');
    takeWriterRole(function (writer) {
      Module.brambleReadOnly = !writer;
      if (!writer) {
        notice(lang === 'zh' ? '游戏已在另一个标签页中打开：此页不会保存进度。'
                             : 'Bramble is open in another tab: progress in this tab is not saved.');
        // The HUD keeps clear of the banner.
        var n = document.getElementById('notice');
        if (n && Module.brambleKeepClear) Module.brambleKeepClear(n.offsetHeight);
        whenOtherTabGoes(function () {
          notice(lang === 'zh' ? '另一个标签页已关闭：重新加载即可在此游玩。'
                               : 'The other tab has closed: reload to play here.');
        });
      }
      FS.mkdir('/data');
      FS.mount(IDBFS, {}, '/data');
      FS.syncfs(true, function (err) {
        if (err) console.warn('bramble: reading saves from IndexedDB failed: ' + err);
        if (writer) takePending();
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
