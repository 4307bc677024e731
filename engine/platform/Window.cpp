/*
 * Gives the game something to draw into through SDL 2: a desktop window or, for headless runs, a
 * surface in memory. Both kinds are built in the same steps: start SDL video, load the image and
 * font libraries, set render hints, make the output, then pass an SDL renderer to finish(), which
 * wraps it in our own. From then on present() shows what was drawn through that wrapper and
 * captureFrame() reads it back. The record of the first shown frame belongs to the process, not to
 * one window.
 */
#include "engine/platform/Window.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "engine/text/FontCache.h"

namespace perch {

namespace {

// Image and font libraries stay up for the whole run: textures and fonts are cached globally.
void initMediaLibraries() {
    // Set before the attempts, so a failed PNG load is logged once and not tried again.
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
        log("PNG support unavailable: %s", IMG_GetError());
    }
    FontCache::ensureLibrary();
}

// Called before a renderer is made, since SDL reads the batching hint at that moment. With
// batching on, draw calls queue up inside SDL, which is why present() runs the queue even when
// nothing is shown.
void setRenderHints() {
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
}

// Needs the video subsystem running; without it SDL has no current driver and the answer is false.
bool isRealVideoDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "dummy") != 0 &&
           std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "evdev") != 0;
}

// Up to this many window pixels SDL's software renderer keeps a frame within 1/60 s even under
// a dimmed dialog (about 11 ms at 960 x 1440 on one core); beyond it GL emulated on every core
// draws the big frames sooner.
constexpr long kSoftwareMaxPixels = 1'500'000;

// Returns null only if the last attempt fails too, which finish() reports. With Auto and no GPU
// device, 960 x 1440 is 1,382,400 pixels and starts in software, while 1080 x 1620 is 1,749,600
// and tries the accelerated renderer first.
SDL_Renderer* makeRenderer(SDL_Window* window, long pixels, Window::RendererChoice choice) {
    using Choice = Window::RendererChoice;
    const bool softwareFirst =
        choice == Choice::Software ||
        (choice == Choice::Auto && pixels <= kSoftwareMaxPixels && Window::gpuDeviceAbsent());
    if (softwareFirst) {
        // The window's own pixels, handed to the display server: presenting them through a GL
        // texture would load the very GL stack this choice keeps away from.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)) {
            return r;
        }
        log("no software renderer on the window (%s); trying the GPU", SDL_GetError());
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    }
    if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED)) {
        return r;
    }
    log("no accelerated renderer (%s); drawing in software", SDL_GetError());
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

bool Window::gpuDeviceAbsent(const std::string& devices) {
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    // A renderer asked for by name is tried as asked.
    if (const char* asked = std::getenv("SDL_RENDER_DRIVER"); asked != nullptr && *asked != 0) {
        return false;
    }
    std::error_code ec;
    const std::filesystem::path dev(devices);
    // Mesa's drivers all go through DRM device nodes; NVIDIA's own driver through its nodes.
    for (const char* node : {"dri", "nvidiactl", "nvidia0"}) {
        // The error_code overload does not throw, and a node that cannot be checked counts as
        // missing.
        if (std::filesystem::exists(dev / node, ec)) {
            return false;
        }
    }
    return true;
#else
    (void)devices;
    return false;
#endif
}

std::string Window::rendererName() const {
    SDL_RendererInfo info;
    if (sdlRenderer_ == nullptr || SDL_GetRendererInfo(sdlRenderer_, &info) != 0 ||
        info.name == nullptr) {
        return "";
    }
    return info.name;
}

// Notes in videoInit_ the one subsystem the destructor must quit. SDL counts these starts, so
// several windows can each hold their own. A headless call returns true whatever happens; only a
// windowed one can fail.
bool Window::initVideo(bool headless) {
    if (headless && SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        // Offscreen drawing needs no display: keep away from it unless SDL_VIDEODRIVER says
        // otherwise (a default-priority hint yields to the environment).
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_DEFAULT);
        const int rc = SDL_InitSubSystem(SDL_INIT_VIDEO);
        // Cleared whether or not the start worked, so a later windowed start is not steered to the
        // dummy driver.
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (rc == 0) {
            videoInit_ = SDL_INIT_VIDEO;
            return true;
        }
    } else if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        videoInit_ = SDL_INIT_VIDEO;
        return true;
    }
    if (!headless) {
        log("video unavailable: %s", SDL_GetError());
        return false;
    }
    // Headless needs no display; the event queue still has to work for the frame loop.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) {
        videoInit_ = SDL_INIT_EVENTS;
    }
    return true;
}

std::unique_ptr<Window> Window::createWindowed(const std::string& title, int pixelWidth,
                                               int pixelHeight, RendererChoice choice) {
    return open(title, pixelWidth, pixelHeight, choice, false);
}

// An early return drops the half-built Window, whose destructor releases whatever was made so far.
// The window opens centred; the Placement overload moves it afterwards.
std::unique_ptr<Window> Window::open(const std::string& title, int pixelWidth, int pixelHeight,
                                     RendererChoice choice, bool fillsDisplay) {
    std::unique_ptr<Window> w(new Window());
    if (!w->initVideo(false)) {
        return nullptr;
    }
    initMediaLibraries();
    setRenderHints();
    w->window_ =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         std::max(1, pixelWidth), std::max(1, pixelHeight), SDL_WINDOW_RESIZABLE);
    if (w->window_ == nullptr) {
        log("cannot open a window: %s", SDL_GetError());
        return nullptr;
    }
    // A window about to go fullscreen is weighed at its display's size.
    long pixels = static_cast<long>(std::max(1, pixelWidth)) * std::max(1, pixelHeight);
    SDL_DisplayMode mode;
    // If the display cannot be asked, the requested size stands. A 640 x 960 window headed for
    // fullscreen at 2560 x 1440 counts as 3,686,400 pixels, not 614,400.
    if (fillsDisplay &&
        SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(w->window_), &mode) == 0) {
        pixels = static_cast<long>(mode.w) * mode.h;
    }
    if (!w->finish(makeRenderer(w->window_, pixels, choice))) {
        return nullptr;
    }
    return w;
}

// The order matters: open centred, move if the old place is visible, note the windowed place, and
// only then go fullscreen, so that leaving fullscreen has a place to return to.
std::unique_ptr<Window> Window::createWindowed(const std::string& title, const Placement& placement,
                                               RendererChoice choice) {
    std::unique_ptr<Window> w =
        open(title, placement.width, placement.height, choice, placement.fullscreen);
    if (!w) {
        return nullptr;
    }
    // Only where some display still shows the window's top left part.
    const SDL_Rect top{placement.x, placement.y, std::max(1, std::min(placement.width, 120)), 40};
    bool seen = false;
    for (int i = 0; i < SDL_GetNumVideoDisplays() && !seen; ++i) {
        SDL_Rect bounds;
        SDL_Rect overlap;
        // At least 40 pixels of the strip's width must lie on one display. With a display spanning
        // 0 to 1920, a 640-wide window at x = 1860 shows 60 and is moved there; at x = 1900 it
        // shows 20 and stays centred.
        seen = SDL_GetDisplayUsableBounds(i, &bounds) == 0 &&
               SDL_IntersectRect(&top, &bounds, &overlap) == SDL_TRUE && overlap.w >= 40;
    }
    if (seen) {
        SDL_SetWindowPosition(w->window_, placement.x, placement.y);
    }
    w->windowed_ = w->placement();
    if (placement.fullscreen) {
        w->setFullscreen(true);
    }
    return w;
}

void Window::setFullscreen(bool on) {
    if (window_ == nullptr || on == isFullscreen()) {
        return;
    }
    if (on) {
        // Taken before the switch: once the window is fullscreen, placement() answers from
        // windowed_ itself.
        windowed_ = placement();
    }
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log("cannot switch fullscreen %s: %s", on ? "on" : "off", SDL_GetError());
        return;
    }
    if (!on && windowed_.width > 0 && windowed_.height > 0) {
        SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
}

bool Window::isFullscreen() const {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so the test covers the mode setFullscreen()
    // uses.
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

Window::Placement Window::placement() const {
    if (window_ == nullptr) {
        const PixelSize s = frameSize();
        return {0, 0, s.width, s.height, false};
    }
    if (isFullscreen()) {
        Placement p = windowed_;
        p.fullscreen = true;
        return p;
    }
    Placement p;
    SDL_GetWindowPosition(window_, &p.x, &p.y);
    SDL_GetWindowSize(window_, &p.width, &p.height);
    return p;
}

std::unique_ptr<Window> Window::createHeadless(int pixelWidth, int pixelHeight) {
    std::unique_ptr<Window> w(new Window());
    w->initVideo(true);
    initMediaLibraries();
    setRenderHints();
    w->target_ = SDL_CreateRGBSurfaceWithFormat(
        0, std::max(1, pixelWidth), std::max(1, pixelHeight), 32, SDL_PIXELFORMAT_RGBA32);
    if (w->target_ == nullptr) {
        log("cannot make an offscreen surface: %s", SDL_GetError());
        return nullptr;
    }
    // The renderer draws straight into target_, so the surface has to live until that renderer is
    // destroyed.
    if (!w->finish(SDL_CreateSoftwareRenderer(w->target_))) {
        return nullptr;
    }
    return w;
}

bool Window::finish(SDL_Renderer* sdlRenderer) {
    if (sdlRenderer == nullptr) {
        log("cannot make a renderer: %s", SDL_GetError());
        return false;
    }
    sdlRenderer_ = sdlRenderer;
    renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_);
    return true;
}

Window::~Window() {
    // The Stage may still point at our renderer; clearing that keeps it from drawing through a
    // destroyed object. A Stage using another renderer is left alone.
    Stage& stage = Stage::current();
    if (renderer_ && stage.getRenderer() == renderer_.get()) {
        stage.setRenderer(nullptr);
    }
    // Our renderer frees its textures while SDL's renderer still exists.
    renderer_.reset();
    if (sdlRenderer_ != nullptr) {
        SDL_DestroyRenderer(sdlRenderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    if (target_ != nullptr) {
        SDL_FreeSurface(target_);
    }
    if (videoInit_ != 0) {
        SDL_QuitSubSystem(videoInit_);
    }
}

// Starts video only for the question and gives it back; SDL's counting leaves a window's own start
// untouched.
bool Window::displayAvailable() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    const bool available = isRealVideoDriver() && SDL_GetNumVideoDisplays() > 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return available;
}

Window::PixelSize Window::portraitFit(int usableWidth, int usableHeight, int margin) {
    // For a usable 1920 x 1040 and a margin of 80, w is 1840 and h is 960; unit is the smaller of
    // 920 and 320, giving 640 x 960. An area with no room left yields 0 x 0.
    const int w = usableWidth - margin;
    const int h = usableHeight - margin;
    if (w <= 0 || h <= 0) {
        return {};
    }
    // Whole multiples of 2 x 3 keep the aspect exact.
    const int unit = std::min(w / 2, h / 3);
    return {unit * 2, unit * 3};
}

Window::PixelSize Window::largestPortraitSize(int margin) {
    constexpr PixelSize kDefault{640, 960};
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return kDefault;
    }
    PixelSize result = kDefault;
    SDL_Rect usable;
    if (isRealVideoDriver() && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        const PixelSize fit = portraitFit(usable.w, usable.h, margin);
        if (fit.width > 0) {
            result = fit;
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return result;
}

Window::PixelSize Window::frameSize() const {
    PixelSize s;
    SDL_GetRendererOutputSize(sdlRenderer_, &s.width, &s.height);
    return s;
}

namespace {

// Shared by every window in the process: shown flips once and is not reset, even when the window
// that set it is gone.
struct FirstFrame {
    bool shown = false;
    std::vector<std::function<void()>> waiting;
};

FirstFrame& firstFrame() {
    static FirstFrame f;
    return f;
}

}  // namespace

// Queued work runs in the order it was added, inside the present() that shows the first frame. A
// headless present() does not release the queue.
void Window::afterFirstFrame(std::function<void()> work) {
    FirstFrame& f = firstFrame();
    if (f.shown) {
        work();
    } else {
        f.waiting.push_back(std::move(work));
    }
}

void Window::present() {
    renderer_->flush();
    if (window_ != nullptr) {
        SDL_RenderPresent(sdlRenderer_);
        FirstFrame& f = firstFrame();
        if (!f.shown) {
            // Set before the loop, and the list is taken out whole, so work that itself calls
            // afterFirstFrame() runs at once instead of growing the vector being walked.
            f.shown = true;
            for (auto& work : std::exchange(f.waiting, {})) {
                work();
            }
        }
    } else {
        // The offscreen surface keeps its pixels; only SDL's queued commands need running.
        SDL_RenderFlush(sdlRenderer_);
    }
    presentedAny_ = true;
    presentedFrame_ = renderer_->framesDrawn();
}

FrameImage Window::captureFrame() {
    // A window's back buffer is undefined once presented: draw the same frame again.
    Stage& stage = Stage::current();
    // Redraws only when the newest frame has been presented and the Stage draws through this
    // window; a frame still waiting for present() is read as it stands, and so is the headless
    // surface.
    if (window_ != nullptr && presentedAny_ && presentedFrame_ == renderer_->framesDrawn() &&
        stage.getRenderer() == renderer_.get()) {
        stage.draw();
    }
    return renderer_->readPixels();
}

bool Window::capturePng(const std::string& path) {
    FrameImage img = captureFrame();
    if (img.empty()) {
        log("screenshot failed: no frame to read");
        return false;
    }
    // The surface borrows img's pixels without copying them, so img has to outlive it. Rows are
    // packed tightly: a frame 640 wide has 2560 bytes a row.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.pixels.data(), img.width, img.height,
                                                        32, img.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (s == nullptr) {
        log("screenshot failed: %s", SDL_GetError());
        return false;
    }
    const int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        log("screenshot failed: cannot write %s (%s)", path.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

Vec2 Window::windowToDesign(int x, int y) const {
    float px = static_cast<float>(x);
    float py = static_cast<float>(y);
    if (window_ != nullptr) {
        // Window coordinates differ from output pixels on high-density displays.
        int ww = 0;
        int wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        const PixelSize out = frameSize();
        // With a window 400 wide and an output 800 wide, x = 100 becomes 200. A window reporting
        // no size is left unscaled to avoid dividing by zero.
        if (ww > 0 && wh > 0) {
            px = px * static_cast<float>(out.width) / static_cast<float>(ww);
            py = py * static_cast<float>(out.height) / static_cast<float>(wh);
        }
    }
    return renderer_->viewportFor(Stage::current().getWinSize()).outputToDesign({px, py});
}

}  // namespace perch
