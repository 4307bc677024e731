#include "app/DesktopRunner.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <istream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/LayoutViewer.h"
#include "app/Options.h"
#include "app/Relayout.h"
#include "app/ReplayRun.h"
#include "app/WebLoop.h"
#include "automation/Autoplay.h"
#include "automation/Console.h"
#include "automation/GameAutomation.h"
#include "automation/LifecycleAutomation.h"
#include "automation/Monkey.h"
#include "automation/Replay.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Log.h"
#include "engine/core/NumberParser.h"
#include "engine/core/Stage.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/platform/DisplayLoss.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/InterruptibleInput.h"
#include "engine/platform/Language.h"
#include "engine/platform/StopSignal.h"
#include "engine/platform/WallClock.h"
#include "engine/platform/Window.h"
#include "engine/runtime/SdlEventPump.h"
#include "platform/DesktopBridge.h"
#include "platform/SupSDK.h"
#include "play/PlayEffects.h"
#include "save/SaveManage.h"
#include "util/ScreenMetrics.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The window's place between runs, beside the game's own saved values.
constexpr const char* kWindowX = "Window_X";
constexpr const char* kWindowY = "Window_Y";
constexpr const char* kWindowW = "Window_Width";
constexpr const char* kWindowH = "Window_Height";
constexpr const char* kWindowFull = "Window_Fullscreen";

// The window's place as it was when the game was last closed, if it was ever saved.
std::optional<perch::Window::Placement> rememberedWindow() {
    SaveManage& saves = *SaveManage::getInstance();
    if (!saves.hasKey(kWindowW) || !saves.hasKey(kWindowH)) {
        return std::nullopt;
    }
    perch::Window::Placement p;
    p.x = saves.getKeyInt(kWindowX, 0);
    p.y = saves.getKeyInt(kWindowY, 0);
    p.width = saves.getKeyInt(kWindowW, 0);
    p.height = saves.getKeyInt(kWindowH, 0);
    p.fullscreen = saves.getKeyBool(kWindowFull, false);
    // A damaged value gives the usual first window, not a sliver or a giant.
    if (p.width < 160 || p.height < 240 || p.width > 16384 || p.height > 16384) {
        return std::nullopt;
    }
    return p;
}

void rememberWindow(const perch::Window* view) {
    if (view == nullptr || view->isHeadless()) {
        return;
    }
    const perch::Window::Placement p = view->placement();
    if (p.width <= 0 || p.height <= 0) {
        return;
    }
    SaveManage& saves = *SaveManage::getInstance();
    saves.saveTogether([&] {
        saves.setKeyInt(kWindowX, p.x);
        saves.setKeyInt(kWindowY, p.y);
        saves.setKeyInt(kWindowW, p.width);
        saves.setKeyInt(kWindowH, p.height);
        saves.setKeyBool(kWindowFull, p.fullscreen);
    });
}

// The console's view of the program. Headless frames only update: nothing reads their pixels,
// and a software-rendered full frame costs far more than the game's logic. A capture draws
// the current state first.
class Host : public ConsoleHost {
public:
    Host(bool headless, perch::SdlEventPump* pump) : headless_(headless), pump_(pump) {}

    void frame() override {
        if (perch::StopSignal::requested() || (pump_ != nullptr && !pump_->pump())) {
            perch::Stage::current().end();
            return;
        }
        if (replay::Recorder* r = replay::Recorder::active()) {
            r->beforeFrame();
        }
        perch::Stage& stage = perch::Stage::current();
        perch::Window* view = perch::Application::instance().getView();
        if (headless_) {
            stage.update(kFrame);
        } else {
            stage.tick(kFrame);
            if (view != nullptr) {
                view->present();
            }
        }
        Relayout::onFrame();
    }

    bool capture(const std::string& path, std::string& why) override {
        perch::Window* view = perch::Application::instance().getView();
        if (view == nullptr) {
            why = "no view";
            return false;
        }
        perch::Stage::current().draw();
        if (!view->capturePng(path)) {
            why = SDL_GetError();
            return false;
        }
        return true;
    }

private:
    bool headless_;
    perch::SdlEventPump* pump_;
};

// A window's new size: a recording notes it.
void windowResized(int w, int h) {
    if (replay::Recorder* r = replay::Recorder::active()) {
        r->noteResize(w, h);
    }
    Relayout::windowResized(w, h);
}

// The offscreen view becomes one of W x H pixels, as a window resized by its player.
void replaceHeadlessView(std::unique_ptr<perch::Window> view, int w, int h) {
    auto& application = perch::Application::instance();
    application.setView(std::move(view));
    perch::Stage::current().setRenderer(&application.getView()->renderer());
    windowResized(w, h);
}

// `--replay`: plays the replay over the launched game, headless or in the window.
int playReplay(replay::Replay loaded, const std::string& path, Console& console,
               perch::SdlEventPump& pump, bool headless, std::function<bool()> relaunch) {
    auto resize = [headless](int w, int h) {
        if (!headless) {
            Relayout::windowResized(w, h);
        } else if (auto view = perch::Window::createHeadless(w, h)) {
            replaceHeadlessView(std::move(view), w, h);
        }
    };
    ReplayRun::Player player(
        std::move(loaded), path, console,
        {[] { perch::Stage::current().update(kFrame); }, resize, std::move(relaunch)});
    console.addCommand("replay", [&player](const std::vector<std::string>& a) {
        return player.command(a, std::cout);
    });
    const int status = headless ? player.runHeadless(std::cout, std::cerr)
                                : player.runWindowed(pump, std::cout, std::cerr);
    console.addCommand("replay", [](const std::vector<std::string>&) -> std::string {
        return "no replay is playing";
    });
    return status;
}

// `resize W H`: the window becomes W x H pixels, as a player dragging its corner would make it.
std::string resizeCommand(Console& console, bool headless, const std::vector<std::string>& a) {
    int w = 0;
    int h = 0;
    if (a.size() != 2 || !perch::parseWholeNumber(a[0], w) || !perch::parseWholeNumber(a[1], h) ||
        w < 1 || h < 1 || w > 16384 || h > 16384) {
        return "usage: resize W H (pixels, 1 to 16384 each)";
    }
    auto& application = perch::Application::instance();
    if (headless) {
        auto view = perch::Window::createHeadless(w, h);
        if (!view) {
            return std::string("resize: cannot make the offscreen view: ") + SDL_GetError();
        }
        replaceHeadlessView(std::move(view), w, h);
    } else if (perch::Window* view = application.getView()) {
        SDL_SetWindowSize(view->sdlWindow(), w, h);
    }
    console.advance(1.0 / 60.0);
    return "";
}

// Every command the console knows, on the desktop and in the page alike.
void registerAutomation(Console& console, ConsoleHost& host, bool headless) {
    registerGameAutomation(console, host);
    console.addCommand("resize", [&console, headless](const std::vector<std::string>& a) {
        return resizeCommand(console, headless, a);
    });
}

// Every way out of a run that got as far as SDL: the scene, audio, settings (stored), the view
// and SDL go, in this order. A sound device is silenced and left for the process's end to
// close: SDL's close of it would keep the process waiting after its window has gone.
class Shutdown {
public:
    Shutdown() = default;
    Shutdown(const Shutdown&) = delete;
    Shutdown& operator=(const Shutdown&) = delete;
    ~Shutdown() {
        if (!armed_) {
            return;
        }
        perch::Stage::current().reset();
        const bool deviceLeft = closeSoundAndSaves();
        perch::Application::instance().releaseView();
        if (deviceLeft) {
            SDL_QuitSubSystem(SDL_WasInit(SDL_INIT_EVERYTHING) & ~SDL_INIT_AUDIO);
        } else {
            SDL_Quit();
        }
    }
    // What must end even where the window can no longer be touched. True when the sound device
    // was silenced and left for the process's end to close.
    static bool closeSoundAndSaves() {
        const bool deviceLeft = perch::releaseAudioForExit();
        SaveManage::getInstance()->flush();
        SaveManage::getInstance()->close();
        return deviceLeft;
    }
    // In the browser the game runs on after runBramble returns: nothing may go then.
    void dismiss() { armed_ = false; }

private:
    bool armed_ = true;
};

#ifdef __EMSCRIPTEN__
// The browser owns the frame loop: it calls one frame per display refresh, and the page's
// console runs lines through the same commands as the desktop one. Everything the frames use
// moves into the loop, which outlives runBramble.
void runInBrowser(std::unique_ptr<AppDelegate> app, replay::Replay loaded,
                  const std::string& replayPath) {
    struct Live {
        std::unique_ptr<AppDelegate> app;
        perch::SdlEventPump pump;
        std::ostringstream out;
        Host host{false, nullptr};
        Console console{host, out};
        Uint64 last = SDL_GetPerformanceCounter();
        std::unique_ptr<ReplayRun::Player> player;
    };
    auto live = std::make_shared<Live>();
    Live* l = live.get();
    l->app = std::move(app);
    l->pump.onBackground = [l] { l->app->applicationDidEnterBackground(); };
    l->pump.onForeground = [l] { l->app->applicationWillEnterForeground(); };
    l->pump.onResize = [](int w, int h) { Relayout::windowResized(w, h); };
    registerAutomation(l->console, l->host, false);
    registerLifecycleAutomation(l->console, l->pump);
    if (!replayPath.empty()) {
        l->player = std::make_unique<ReplayRun::Player>(
            std::move(loaded), replayPath, l->console,
            ReplayRun::Player::Hooks{[] { perch::Stage::current().update(kFrame); },
                                     [](int w, int h) { Relayout::windowResized(w, h); }, nullptr});
        l->pump.onResize = nullptr;
        l->console.addCommand("replay", [l](const std::vector<std::string>& a) {
            return l->player->command(a, l->out);
        });
    }
    startWebLoop(
        live,
        [l] {
            perch::Stage& stage = perch::Stage::current();
            if (stage.hasEnded() || !l->pump.pump()) {
                return;
            }
            // Displays refresh at 60, 120 or 144 Hz: the game moves by the time that passed,
            // clamped as on the desktop so a stall does not fling it forward.
            const Uint64 now = SDL_GetPerformanceCounter();
            const double dt = static_cast<double>(now - l->last) /
                              static_cast<double>(SDL_GetPerformanceFrequency());
            l->last = now;
            if (l->player) {
                l->player->webFrame(dt);
            } else {
                stage.tick(static_cast<float>(dt > 0.1 ? 0.1 : dt));
            }
            perch::Application::instance().getView()->present();
            Relayout::onFrame();
        },
        [l](const std::string& line) {
            l->out.str("");
            l->console.execute(line);
            return l->out.str();
        });
}
#endif

// What the process sets before SDL starts: drivers, signals, the data and content folders,
// the language. False (and a line said) when the content cannot be opened.
bool prepareProcess(const Options& opt, bool headless) {
    if (headless) {
        // Offscreen and silent whatever the machine has.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    } else {
        perch::Window::leaveOutUnreachableWayland();
    }
    // SIGTERM and SIGINT end every run through the normal exit below, saving as a quit does.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    perch::StopSignal::install();
    if (!opt.dataDir.empty()) {
        perch::FileUtils::instance().setWritablePath(opt.dataDir);
    }
    if (std::string why;
        !opt.content.empty() && !perch::FileUtils::instance().setContent(opt.content, &why)) {
        std::fprintf(stderr, "bramble: --content %s: %s\n", opt.content.c_str(), why.c_str());
        return false;
    }
    if (opt.lang == "zh") {
        perch::setLanguageOverride(perch::LanguageType::Chinese);
    } else if (opt.lang == "en") {
        perch::setLanguageOverride(perch::LanguageType::English);
    }
    return true;
}

bool startSdl(bool headless) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0 ||
        (!headless && !perch::Window::displayAvailable())) {
        std::fprintf(stderr,
                     "bramble: no display available (%s); use --headless, or run the game "
                     "under xvfb-run\n",
                     SDL_GetError());
        SDL_Quit();
        return false;
    }
    return true;
}

// Sound, links, and the view: made now when headless, else by the launch from the factory set
// here. False when the offscreen view cannot be made.
bool prepareOutputs(const Options& opt, bool headless) {
    perch::installAudio(perch::createAudioEngine(headless || opt.mute));
    // Only a player at a window gets a browser or a mail client; headless runs note the links.
    SupSDK::getInstance()->desktop().setUrlOpener(headless ? DesktopBridge::UrlOpener()
                                                           : DesktopBridge::openWithSystem);

    auto& application = perch::Application::instance();
    if (headless) {
        application.setView(
            perch::Window::createHeadless(opt.width.value_or(640), opt.height.value_or(960)));
        if (application.getView() == nullptr) {
            std::fprintf(stderr, "bramble: cannot create the offscreen view: %s\n", SDL_GetError());
            return false;
        }
        return true;
    }
    // Controllers may be plugged in at any time; without the subsystem there are none.
    // Looking for them (udev, every input device) waits until the first frame is shown;
    // pads already there arrive then as if plugged in.
    perch::Window::afterFirstFrame([] {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            perch::log("no game controllers: %s", SDL_GetError());
        }
    });
    const auto preferred = perch::Window::largestPortraitSize();
    const int w = opt.width.value_or(preferred.width);
    const int h = opt.height.value_or(preferred.height);
    const bool sized = opt.width.has_value();
    using Choice = perch::Window::RendererChoice;
    const Choice choice = opt.renderer == "gpu"        ? Choice::Gpu
                          : opt.renderer == "software" ? Choice::Software
                                                       : Choice::Auto;
    application.setViewFactory([w, h, sized, choice](const std::string& title) {
        if (!sized) {
            if (auto place = rememberedWindow()) {
                return perch::Window::createWindowed(title, *place, choice);
            }
        }
        return perch::Window::createWindowed(title, w, h, choice);
    });
    return true;
}

// A monkey run is repeatable from its report: without --seed it picks one and says which.
std::optional<uint32_t> runSeed(const Options& opt) {
    if (opt.monkey && !opt.seed) {
        return static_cast<uint32_t>(SDL_GetPerformanceCounter());
    }
    return opt.seed;
}

// What the options set in the game before it launches: the HUD's margin, the clock, effects.
void prepareGame(const Options& opt) {
    if (opt.safeArea) {
        HUD_SAFE_MARGIN = static_cast<float>(*opt.safeArea);
    }
    if (opt.clock) {
        // Before the launch, which notes the install time by it.
        perch::WallClock::setFixed(*opt.clock);
    } else if (opt.monkey) {
        // A monkey run repeats from its seed alone: no real time leaks in.
        perch::WallClock::setFixed(Monkey::kDefaultClock);
    }
    PlayEffects::setEnabled(!opt.noEffects);
}

// The game launched into its first scene; null, said on standard error, when it did not open.
std::unique_ptr<AppDelegate> launchGame(const Options& opt, std::optional<uint32_t> seed) {
    auto app = std::make_unique<AppDelegate>();
    app->setSeed(seed);
    if (!opt.viewLayout.empty()) {
        const std::string layout = opt.viewLayout;
        app->setFirstScene([layout] { return LayoutViewer::scene(layout); });
    }
#ifdef __EMSCRIPTEN__
    // The launch already saves (the install time, the first visit): each commit has to reach
    // the browser's storage from the very first one.
    SaveManage::getInstance()->setCommitHook(syncWebSaves);
#endif
    app->initGLContextAttrs();
    app->applicationDidFinishLaunching();
    if (perch::Application::instance().getView() == nullptr) {
        std::fprintf(stderr, "bramble: cannot open a window: %s\n", SDL_GetError());
        return nullptr;
    }
    if (!opt.viewLayout.empty() && perch::Stage::current().getRunningScene() == nullptr) {
        std::fprintf(stderr, "bramble: cannot load layout %s\n", opt.viewLayout.c_str());
        return nullptr;
    }
    return app;
}

// After the player quits, the game starts again as a relaunched app would (a recording notes it).
bool relaunchGame(std::unique_ptr<AppDelegate>& app, std::optional<uint32_t> seed,
                  const std::vector<std::string>& searchPaths) {
    if (replay::Recorder* r = replay::Recorder::active()) {
        r->noteRelaunch();
    }
    perch::Stage::current().reset();
    perch::FileUtils::instance().setSearchPaths(searchPaths);
    app = std::make_unique<AppDelegate>();
    app->setSeed(seed);
    app->initGLContextAttrs();
    app->applicationDidFinishLaunching();
    return perch::Stage::current().getRunningScene() != nullptr;
}

// --monkey: random input until its game time is up, relaunching after a quit. Nothing when its
// log cannot be written.
std::optional<int> runMonkeyMode(const Options& opt, ConsoleHost& host, uint32_t seed,
                                 const std::function<bool()>& relaunch,
                                 const std::string& recordPath) {
    std::ofstream log;
    if (!opt.monkeyLog.empty()) {
        log.open(opt.monkeyLog);
        if (!log) {
            std::fprintf(stderr, "bramble: cannot write %s\n", opt.monkeyLog.c_str());
            return std::nullopt;
        }
    }
    return runMonkey(host, *opt.monkey, seed, relaunch, std::cout, log.is_open() ? &log : nullptr,
                     recordPath);
}

// --script FILE, or standard input for "-". Nothing when the file cannot be read.
std::optional<int> runScript(const std::string& script, Console& console) {
    if (script == "-") {
        perch::InterruptibleInput stdinBuffer(0);
        std::istream in(&stdinBuffer);
        return console.run(in);
    }
    std::ifstream in(script);
    if (!in) {
        std::fprintf(stderr, "bramble: cannot read script %s\n", script.c_str());
        return std::nullopt;
    }
    return console.run(in);
}

// A player at the window: real time, clamped so a stall does not fling the game forward; a
// --screenshot is taken 3 s in.
void runWindow(const Options& opt, perch::SdlEventPump& pump, ConsoleHost& host) {
    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    double sinceStart = 0;
    bool shotTaken = opt.screenshot.empty();
    perch::Stage& stage = perch::Stage::current();
    while (!stage.hasEnded() && pump.pump()) {
        const Uint64 now = SDL_GetPerformanceCounter();
        double dt = static_cast<double>(now - last) / freq;
        last = now;
        dt = dt > 0.1 ? 0.1 : dt;
        if (replay::Recorder* r = replay::Recorder::active()) {
            // A recorded run moves in whole frames, so its replay meets the same ones.
            dt = kFrame;
            r->beforeFrame();
        }
        stage.tick(static_cast<float>(dt));
        perch::Application::instance().getView()->present();
        Relayout::onFrame();
        sinceStart += dt;
        if (!shotTaken && sinceStart >= 3.0) {
            std::string why;
            if (!host.capture(opt.screenshot, why)) {
                perch::log("screenshot failed: %s", why.c_str());
            }
            shotTaken = true;
        }
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / freq;
        if (spent < kFrame) {
            SDL_Delay(static_cast<Uint32>((kFrame - spent) * 1000));
        }
    }
}

// The end of a run: the last frame's picture, the window's place, the game gone before the
// engine it stands on, and a stop signal's status. Returns the program's status.
int finishRun(const Options& opt, bool headless, ConsoleHost& host,
              std::unique_ptr<AppDelegate>& app, int status) {
    if (!opt.screenshot.empty() && (headless || !opt.script.empty() || !opt.replay.empty())) {
        std::string why;
        if (!host.capture(opt.screenshot, why)) {
            std::fprintf(stderr, "bramble: cannot write %s: %s\n", opt.screenshot.c_str(),
                         why.c_str());
            status = 1;
        }
    }
    replay::Recorder::finish();
    rememberWindow(perch::Application::instance().getView());
    // The game goes before the engine it stands on.
    app.reset();
    if (perch::StopSignal::requested()) {
        const int sig = perch::StopSignal::number();
        std::fprintf(stderr, "bramble: stopped by %s\n", sig == SIGINT ? "SIGINT" : "SIGTERM");
        status = perch::StopSignal::exitStatus();
    }
    return status;
}

}  // namespace

int runBramble(int argc, const char* const* argv) {
    const OptionsResult parsed = parseOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "bramble: %s\n", parsed.error.c_str());
        return 2;
    }
    Options opt = parsed.options;
    if (opt.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    replay::Replay loaded;
    if (!opt.replay.empty()) {
        if (std::string why = ReplayRun::prepare(opt, loaded); !why.empty()) {
            std::fprintf(stderr, "bramble: %s\n", why.c_str());
            return 2;
        }
    } else if (!opt.record.empty()) {
        ReplayRun::pinRecordedRun(opt);
    }
    const bool headless = opt.runsHeadless();
    if (!prepareProcess(opt, headless)) {
        return 2;
    }
    if (!startSdl(headless)) {
        return 1;
    }
    Shutdown shutdown;
    if (!prepareOutputs(opt, headless)) {
        return 1;
    }
    const std::optional<uint32_t> seed = runSeed(opt);
    const std::vector<std::string> searchPaths = perch::FileUtils::instance().getSearchPaths();
    prepareGame(opt);
    std::unique_ptr<AppDelegate> app = launchGame(opt, seed);
    if (!app) {
        return 1;
    }
    if (!headless) {
        perch::DisplayLoss::watch([] { Shutdown::closeSoundAndSaves(); });
    }

#ifdef __EMSCRIPTEN__
    if (!headless) {
        runInBrowser(std::move(app), std::move(loaded), opt.replay);
        shutdown.dismiss();
        return 0;
    }
#endif

    perch::SdlEventPump pump;
    pump.onBackground = [&app] { app->applicationDidEnterBackground(); };
    pump.onForeground = [&app] { app->applicationWillEnterForeground(); };
    pump.onResize = windowResized;
    Host host(headless, headless ? nullptr : &pump);
    Console console(host, std::cout);
    registerAutomation(console, host, headless);
    registerLifecycleAutomation(console, pump);

    // A monkey run always leaves a replay; one that passes removes it unless it was asked for.
    const std::string recordPath = !opt.record.empty() ? opt.record
                                   : opt.monkey        ? ReplayRun::monkeyReplayPath(*seed)
                                                       : "";
    if (!recordPath.empty()) {
        Options recorded = opt;
        recorded.seed = seed;
        std::string why;
        if (!ReplayRun::startRecording(recordPath, recorded, console, headless, why)) {
            std::fprintf(stderr, "bramble: %s\n", why.c_str());
            return 2;
        }
    }
    auto relaunch = [&] { return relaunchGame(app, seed, searchPaths); };

    std::optional<int> status = 0;
    if (!opt.replay.empty()) {
        status = playReplay(std::move(loaded), opt.replay, console, pump, headless, relaunch);
    } else if (opt.monkey) {
        status = runMonkeyMode(opt, host, *seed, relaunch, recordPath);
    } else if (opt.autoplay) {
        status = runAutoplay(host, *opt.autoplay, opt.seed, std::cout, std::cerr,
                             parseBotLevel(opt.botLevel));
    } else if (!opt.script.empty()) {
        status = runScript(opt.script, console);
    } else if (headless) {
        console.advance(3.0);
    } else {
        runWindow(opt, pump, host);
    }
    if (!status) {
        // It could not start, and has said why.
        return 2;
    }
    const int result = finishRun(opt, headless, host, app, *status);
    if (opt.monkey && opt.record.empty() && (result == 0 || perch::StopSignal::requested())) {
        std::remove(recordPath.c_str());
    }
    return result;
}
