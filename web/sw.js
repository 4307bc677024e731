// Offline play: every file of one build in a cache named after that build. A new build (its
// version stamped below by tools/build-web.sh) installs beside the old one and takes over on
// the next visit, when the old cache goes: a page never mixes files of two builds.
var VERSION = '@VERSION@';
var CACHE = 'bramble-' + VERSION;
var FILES = ['./', 'index.html', 'replay.js', 'loading.js', 'version.js', 'index.js', 'index.wasm',
             'index.data', 'manifest.webmanifest', 'icons/icon-192.png', 'icons/icon-512.png',
             'icons/favicon-32.png'];
// Chinese's own package only for a page in Chinese (the page registers with its language); a
// page that later asks for it keeps it as it passes.
if (new URL(self.location).searchParams.get('lang') === 'zh') FILES.push('zh.js', 'zh.data');

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Fresh from the server, not from the browser's HTTP cache of an older build.
    return cache.addAll(FILES.map(function (f) { return new Request(f, { cache: 'reload' }); }));
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) {
      return k.indexOf('bramble-') === 0 && k !== CACHE;
    }).map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    // The page's own address with a query (?lang=zh) is the same page.
    return cache.match(request, { ignoreSearch: request.mode === 'navigate' }).then(function (hit) {
      return hit || fetch(request).then(function (response) {
        if (response.ok && request.mode !== 'navigate') cache.put(request, response.clone());
        return response;
      });
    });
  }));
});
