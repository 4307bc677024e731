// The density SDL backs the canvas with: the page's capped choice (screen.js), not always the
// screen's own.
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio: function () {
    if (Module.bramblePixelRatio) return Module.bramblePixelRatio();
    return (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
  }
});
