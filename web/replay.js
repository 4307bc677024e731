// Plays a replay in the page: one named by ?replay=URL, or a replay file dropped on the page.
// The replay decides the seed, clock, size and language; its saves live in memory, so the
// player's own progress is left alone.
(function () {
  var KEY = 'bramble-dropped-replay';
  var params = new URLSearchParams(window.location.search);
  var url = params.get('replay');
  var dropped = null;
  try {
    dropped = sessionStorage.getItem(KEY);
    sessionStorage.removeItem(KEY);
  } catch (e) { /* no storage: only ?replay= works */ }

  function notice(text) {
    var n = document.getElementById('notice');
    if (n) { n.textContent = text; n.style.display = 'block'; }
  }

  // A dropped file: kept for the next load, which plays it from a fresh start.
  window.addEventListener('dragover', function (e) { e.preventDefault(); });
  window.addEventListener('drop', function (e) {
    e.preventDefault();
    var file = e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files[0];
    if (!file) return;
    if (file.size > 64 * 1024 * 1024) { notice('That replay is too large.'); return; }
    file.text().then(function (text) {
      try {
        sessionStorage.setItem(KEY, text);
      } catch (err) { notice('That replay is too large for this browser.'); return; }
      var next = new URL(window.location.href);
      next.searchParams.delete('replay');
      window.location.href = next.toString();
    });
  });

  if (url === null && dropped === null) return;

  // Called by pre.js with the page's own arguments.
  window.brambleReplayArgs = function (args) {
    var kept = [];
    for (var i = 0; i < args.length; i++) {
      var a = args[i];
      if (a === '--lang' || a === '--size' || a === '--seed' || a === '--data-dir') { i++; continue; }
      kept.push(a);
    }
    return kept.concat(['--data-dir', '/replay-data', '--replay', '/replay.txt']);
  };

  var Module = window.Module = window.Module || {};
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir('/replay-data');
    if (dropped !== null) { FS.writeFile('/replay.txt', dropped); return; }
    addRunDependency('bramble-replay');
    fetch(url).then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.text();
    }).then(function (text) {
      FS.writeFile('/replay.txt', text);
    }).catch(function (err) {
      notice('The replay could not be loaded (' + err.message + ').');
      FS.writeFile('/replay.txt', '');
    }).then(function () { removeRunDependency('bramble-replay'); });
  });
})();
