// Browsers let sound start only from a user gesture, and which events count differs: Chromium
// takes a touchend or a click, not a touchstart, and a key the game ignores counts as much as
// any. Every likely gesture asks the game's audio to resume until it runs, then nobody listens.
(function () {
  var gestures = ['touchend', 'pointerup', 'mousedown', 'keydown'];
  function audio() { return Module.SDL2 && Module.SDL2.audioContext; }
  function stop() {
    gestures.forEach(function (g) { window.removeEventListener(g, resume, true); });
  }
  function resume() {
    var ctx = audio();
    if (!ctx) return;  // muted, or not opened yet: a later gesture tries again
    if (ctx.state === 'running') { stop(); return; }
    ctx.resume().then(function () { if (ctx.state === 'running') stop(); }, function () {});
  }
  gestures.forEach(function (g) { window.addEventListener(g, resume, true); });
})();
