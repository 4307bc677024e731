// Loads the game: every file it needs under one progress bar, then the game's own script. A file
// that fails shows an error screen with a retry instead of a page that says "Loading…" for
// ever; 100 % shows only once the game is about to draw its first frame.
(function () {
  var params = new URLSearchParams(window.location.search);
  var lang = params.get('lang') ||
      ((navigator.language || 'en').toLowerCase().indexOf('zh') === 0 ? 'zh' : 'en');
  if (lang !== 'zh') lang = 'en';
  var texts = {
    en: { loading: 'Loading…', failed: 'The game could not be loaded. Check the connection and try again.',
          retry: 'Try again', turn: 'Turn your phone upright to play' },
    zh: { loading: '加载中…', failed: '游戏加载失败。请检查网络后重试。', retry: '重试',
          turn: '请竖持手机游玩' }
  }[lang];
  document.documentElement.lang = lang === 'zh' ? 'zh-CN' : 'en';
  function text(id, value) { var e = document.getElementById(id); if (e) e.textContent = value; }
  text('status', texts.loading);
  text('failed-text', texts.failed);
  text('retry', texts.retry);
  text('turn', texts.turn);

  // The build writes the files' sizes (version.js); without it the servers' lengths are used.
  var build = window.BRAMBLE_BUILD || { files: {} };
  // Only what the player's language needs: the Chinese font and captions come with Chinese.
  var files = ['index.js', 'index.wasm', 'index.data'];
  if (lang === 'zh') files.splice(1, 0, 'zh.js', 'zh.data');
  var got = {}, total = {}, bodies = {};
  // Downloads take this much of the bar; the rest is the game starting.
  var kDownloads = 0.9;

  var progress = document.getElementById('progress');
  function show(fraction) { if (progress) progress.value = Math.min(1, fraction); }
  function redraw() {
    var sum = 0, all = 0;
    files.forEach(function (f) { sum += got[f] || 0; all += total[f] || build.files[f] || 0; });
    show(all > 0 ? kDownloads * Math.min(1, sum / all) : 0);
  }

  function fetchOne(name) {
    got[name] = 0;
    return fetch(name).then(function (response) {
      if (!response.ok) throw new Error(name + ': HTTP ' + response.status);
      var length = Number(response.headers.get('Content-Length'));
      // A compressed answer's length is not what the body reads to.
      if (!build.files[name] && length && !response.headers.get('Content-Encoding')) {
        total[name] = length;
      }
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (b) { got[name] = b.byteLength; redraw(); return b; });
      }
      var reader = response.body.getReader(), chunks = [], size = 0;
      function pump() {
        return reader.read().then(function (r) {
          if (r.done) {
            var all = new Uint8Array(size), at = 0;
            chunks.forEach(function (c) { all.set(c, at); at += c.length; });
            return all.buffer;
          }
          chunks.push(r.value);
          size += r.value.length;
          got[name] = size;
          redraw();
          return pump();
        });
      }
      return pump();
    }).then(function (buffer) { bodies[name] = buffer; });
  }

  function fail(why) {
    console.error('bramble: ' + why);
    document.getElementById('loading').style.display = 'none';
    document.getElementById('failed').style.display = 'flex';
  }

  function run(source) {
    var script = document.createElement('script');
    script.src = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    script.async = false;  // in the order given
    script.onerror = function () { fail('a script of the game did not run'); };
    document.body.appendChild(script);
  }

  var Module = window.Module = window.Module || {};
  Module.brambleLang = lang;
  // The game's files come from the downloads above, not a second time from the network.
  Module.getPreloadedPackage = function (name) { return bodies[name.split('/').pop()]; };
  Module.instantiateWasm = function (imports, done) {
    WebAssembly.instantiate(bodies['index.wasm'], imports).then(function (r) {
      done(r.instance, r.module);
    }, function (e) { fail('index.wasm: ' + e); });
    return {};
  };
  Module.onAbort = function (what) { fail('the game stopped: ' + what); };
  // Called by the game once its first frame is up.
  Module.brambleStarted = function () {
    show(1);
    document.getElementById('loading').style.display = 'none';
    window.brambleFirstFrameMs = performance.now();
    offline();
  };

  function start() {
    document.getElementById('failed').style.display = 'none';
    document.getElementById('loading').style.display = 'flex';
    show(0);
    Promise.all(files.map(fetchOne)).then(function () {
      var decode = function (b) { return new TextDecoder().decode(b); };
      ran = true;
      if (bodies['zh.js']) run(decode(bodies['zh.js']));
      run(decode(bodies['index.js']));
    }, function (e) { fail(String(e && e.message || e)); });
  }
  // Before the game's scripts ran, the downloads start again; after, the page does.
  var ran = false;
  document.getElementById('retry').addEventListener('click', function () {
    if (ran) window.location.reload(); else start();
  });
  start();

  // Installable and playable offline (sw.js), once the game runs: its copy of the files must not
  // compete with the first download. The language tells it which files to keep.
  function offline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    // A build newer than the one this page came from installs now and takes over next visit.
    navigator.serviceWorker.register('sw.js?lang=' + lang).then(function (r) {
      return r.update();
    }).catch(function (e) {
      console.warn('bramble: no offline copy: ' + e);
    });
  }
})();
