#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/render/SdlRenderer.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Renderer;

namespace perch {

// The output the game draws into: a desktop window, or an offscreen surface for headless runs.
// Owns the SDL renderer and our SdlRenderer on it. Input is not handled here.
class Window {
public:
    struct PixelSize {
        int width = 0;
        int height = 0;
        bool operator==(const PixelSize&) const = default;
    };

    // Where a desktop window sits and how big it is when not fullscreen, and whether it is
    // fullscreen; what a window remembers between runs.
    struct Placement {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool fullscreen = false;
    };

    // Which SDL renderer a desktop window draws with. Auto takes the GPU, unless the machine
    // has no GPU device at all (see gpuDeviceAbsent) and the window is of an everyday size:
    // there GL could only be emulated on the CPU, and SDL's own software renderer holds 60 fps
    // on one core and shows the first frame far sooner (no GL stack to load, no shaders to
    // compile).
    enum class RendererChoice { Auto, Gpu, Software };

    // Null (and one log line) when no window or renderer can be made. Tries the renderer the
    // choice prefers first, then the other one.
    static std::unique_ptr<Window> createWindowed(const std::string& title, int pixelWidth,
                                                  int pixelHeight,
                                                  RendererChoice choice = RendererChoice::Auto);
    // The same at a remembered place: one that no display shows any more is centred instead.
    static std::unique_ptr<Window> createWindowed(const std::string& title,
                                                  const Placement& placement,
                                                  RendererChoice choice = RendererChoice::Auto);
    // Software rendering into an RGBA surface; needs no display.
    static std::unique_ptr<Window> createHeadless(int pixelWidth, int pixelHeight);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // True when a real display can show a window (not the dummy or offscreen video driver).
    static bool displayAvailable();
    // True when no GPU can be reached, known cheaply: on desktop Linux, no renderer named in
    // SDL_RENDER_DRIVER, no DRM device under `devices`/dri and no NVIDIA device node. False
    // elsewhere.
    static bool gpuDeviceAbsent(const std::string& devices = "/dev");
    // The largest 2:3 portrait size that fits the display's usable area, leaving `margin`
    // pixels for decorations; 640 x 960 when there is no display.
    static PixelSize largestPortraitSize(int margin = 80);
    // The largest 2:3 portrait size inside a usable area of width x height, less margin.
    static PixelSize portraitFit(int usableWidth, int usableHeight, int margin);

    bool isHeadless() const { return window_ == nullptr; }
    // The output in pixels.
    PixelSize frameSize() const;
    SdlRenderer& renderer() { return *renderer_; }
    // SDL's name for the renderer drawing this window ("software", "opengl", ...).
    std::string rendererName() const;
    SDL_Window* sdlWindow() const { return window_; }

    // Desktop fullscreen on or off; nothing for a headless view.
    void setFullscreen(bool on);
    void toggleFullscreen() { setFullscreen(!isFullscreen()); }
    bool isFullscreen() const;
    // The window's place now (its windowed size and place while it is fullscreen).
    Placement placement() const;

    // Shows the frame drawn since the last present.
    void present();
    // Runs `work` once a desktop window has shown its first frame (at once if one has): start-up
    // work the first frame does not need waits until the player sees something.
    static void afterFirstFrame(std::function<void()> work);
    // The current frame, read back from the output.
    FrameImage captureFrame();
    // Writes the current frame as PNG; false (and one log line) on failure.
    bool capturePng(const std::string& path);

    // Window coordinates (pixels, y down, as SDL reports the mouse) -> design points.
    Vec2 windowToDesign(int x, int y) const;

private:
    Window() = default;
    // A desktop window; one that `fillsDisplay` (about to go fullscreen) chooses its renderer
    // for its display's size.
    static std::unique_ptr<Window> open(const std::string& title, int pixelWidth, int pixelHeight,
                                        RendererChoice choice, bool fillsDisplay);
    bool initVideo(bool headless);
    bool finish(SDL_Renderer* sdlRenderer);

    SDL_Window* window_ = nullptr;
    SDL_Surface* target_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    uint32_t videoInit_ = 0;  // the SDL subsystems this window started
    uint64_t presentedFrame_ = 0;
    bool presentedAny_ = false;
    Placement windowed_;  // the last windowed place, kept while fullscreen
};

}  // namespace perch
