// The page's screen: the canvas fills it in any shape, backed by device pixels up to a cap, the
// phone's safe area handed to the game, and fullscreen in step with the browser's own.
(function () {
  // SDL sizes the window from the canvas's CSS size and backs it with this many pixels per CSS
  // pixel (lib.js hands it to SDL). A phone's full 3 costs 2.25 times the pixels of 2, past a
  // 60 Hz frame's budget (README), and shows nothing more: the art is drawn for 640 points
  // across, which 2 already exceeds.
  var kMaxPixelRatio = 2;
  Module.bramblePixelRatio = function () {
    return Math.min(kMaxPixelRatio, window.devicePixelRatio || 1);
  };

  var args = Module.arguments;
  var across = Math.max(1, Math.min(window.innerWidth, window.innerHeight));
  // CSS pixels to the game's design points, which span 640 across a portrait screen.
  function points(css) { return Math.max(0, Math.min(200, Math.round(css * 640 / across))); }
  function insets() {
    var style = getComputedStyle(document.getElementById('safe'));
    return { top: parseFloat(style.paddingTop) || 0, bottom: parseFloat(style.paddingBottom) || 0 };
  }
  var inset = insets();
  var safe = points(Math.max(inset.top, inset.bottom));
  // A replay brings the size and the safe area it was recorded with.
  if (args.indexOf('--replay') < 0) {
    args.push('--size', Math.max(1, Math.round(window.innerWidth)) + 'x' +
              Math.max(1, Math.round(window.innerHeight)), '--safe-area', String(safe));
  }
  // A banner of `css` pixels at the top: the HUD moves clear of it (before the game starts).
  Module.brambleKeepClear = function (css) {
    var at = args.indexOf('--safe-area');
    if (at >= 0) args[at + 1] = String(Math.max(safe, points(inset.top + css)));
  };

  // F11 and Alt+Enter ask the browser from the key's own event (nothing else may); the game
  // lays out again when the page's size changes, once the browser has gone fullscreen or back.
  var swallowedEnter = false;
  window.addEventListener('keydown', function (e) {
    var enter = e.key === 'Enter' && e.altKey;
    if (e.key !== 'F11' && !enter) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    swallowedEnter = swallowedEnter || enter;
    if (e.repeat) return;
    if (document.fullscreenElement) {
      if (document.exitFullscreen) document.exitFullscreen().catch(function () {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function () {});
    }
  }, true);
  window.addEventListener('keyup', function (e) {
    var enter = e.key === 'Enter' && swallowedEnter;
    if (e.key !== 'F11' && !enter) return;
    swallowedEnter = swallowedEnter && !enter;
    e.preventDefault();
    e.stopImmediatePropagation();
  }, true);
})();
