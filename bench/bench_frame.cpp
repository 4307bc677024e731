// A whole game frame, on SDL's software renderer (the fallback where no GPU works and what every
// headless picture uses) and on the GPU: the shipped home and board screens, put up by the
// game's own launch sequence at every look-book size, each in a fresh layout at its own design
// size, and left to settle, then drawn (headless for software; in a window with the GPU, which
// needs a display: under xvfb-run that is Mesa's GL, skipped otherwise).
//
// Frame/...        Stage::tick of one 1/60 s frame (input, timers, actions, drawing), until SDL
//                  has finished rasterising. Budget: 16.7 ms.
// OursOverRaw/...  Stage::draw against a replay of the very draw list the screen hands the
//                  renderer (every textured or flat triangle list with its blend mode, every
//                  clip), as plain SDL calls: one SDL_RenderGeometry per draw, in output pixels,
//                  with the same images as SDL textures of their own. All in turn in one loop,
//                  so the machine's drift touches them alike.
//                  `ratio_to_shown` holds ours against a replay of only what shows (from the
//                  last opaque full-screen quad on, by the renderer's own test of covering),
//                  which is what our renderer sends. Goal: <= 1.02 in software, <= 1.05 on the
//                  GPU. `mean_difference` is how far apart the two pictures are (0..255 per
//                  pixel, largest channel): the replay does not snap quads to pixels.
//
// Run from the repository root (as `make bench` does): the screens load res/.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchOutput.h"
#include "app/AppDelegate.h"
#include "app/GameScene.h"
#include "app/HomeForm.h"
#include "engine/audio/SilentAudio.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/Window.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/Texture.h"
#include "save/SaveManage.h"

namespace {

// The step is fixed however long a frame really takes, so the screens move through the same game
// time on a slow machine as on a fast one.
constexpr float kFrame = 1.0f / 60;

enum class Screen { Home, Board };

const char* nameOf(Screen s) {
    return s == Screen::Home ? "home" : "board";
}

using bench::nameOf;
using bench::Output;

// What a screen draws in one frame, already in output pixels, as SDL would take it.
class DrawList : public perch::Renderer {
public:
    // Either a change of clip (isClip) or one draw. A draw names its vertices and indices by
    // offset, not by pointer, because both vectors go on growing while the tree is visited and may
    // move in memory.
    struct Command {
        bool isClip = false;
        SDL_Rect clip{0, 0, 0, 0};
        bool clipNone = false;
        const perch::Texture* texture = nullptr;
        perch::BlendMode blend = perch::BlendMode::Alpha;
        size_t firstVertex = 0;
        int vertexCount = 0;
        size_t firstIndex = 0;
        int indexCount = 0;
    };

    explicit DrawList(const perch::Viewport& vp) : vp_(vp) {}

    void beginFrame(const perch::Size& /*designSize*/) override {}
    void endFrame() override {}
    void drawTriangles(const perch::Texture* texture, const perch::Vertex* v, int n, const int* idx,
                       int ni, perch::BlendMode blend) override {
        if (!clips_.empty() && (clips_.back().w <= 0 || clips_.back().h <= 0)) {
            return;  // the renderer drops draws under an empty clip
        }
        Command c;
        c.texture = texture;
        c.blend = blend;
        c.firstVertex = vertices.size();
        c.vertexCount = n;
        c.firstIndex = indices.size();
        c.indexCount = ni;
        const float sx = vp_.scale;
        const float ox = vp_.offsetX;
        // Design space has y going up and the output has y going down, so y is taken from the
        // bottom edge of the fitted area. With scale 1, no offset and a design height of 960, y =
        // 0 lands on row 960 and y = 960 on row 0.
        const float oy = vp_.offsetY + vp_.design.height * vp_.scale;
        for (int i = 0; i < n; ++i) {
            SDL_Vertex out;
            out.position = {v[i].position.x * sx + ox, oy - v[i].position.y * sx};
            out.color = {v[i].color.r, v[i].color.g, v[i].color.b, v[i].color.a};
            out.tex_coord = {v[i].uv.x, v[i].uv.y};
            vertices.push_back(out);
        }
        // The indices stay relative to this draw's own first vertex, since replay() passes a
        // vertex pointer that already starts at firstVertex.
        indices.insert(indices.end(), idx, idx + ni);
        commands.push_back(c);
    }
    // A new clip is cut to the one below it, or to the viewport area when the stack is empty, so
    // nested clips can shrink but not grow.
    void pushClip(const perch::Rect& r) override {
        const SDL_Rect below = clips_.empty() ? vp_.area() : clips_.back();
        const float sx = vp_.scale;
        const float ox = vp_.offsetX;
        const float oy = vp_.offsetY + vp_.design.height * vp_.scale;
        const auto clampTo = [](float v, int lo, int hi) {
            return std::clamp(v, static_cast<float>(lo), static_cast<float>(hi));
        };
        // Clamping before rounding makes a clip that lies outside collapse to nothing. In an area
        // from 0 to 640, a clip from 600 to 700 becomes 600 to 640, and one from 700 to 800
        // becomes 640 to 640: width 0, under which drawTriangles drops its draws.
        const int x0 =
            static_cast<int>(std::lround(clampTo(r.minX() * sx + ox, below.x, below.x + below.w)));
        const int x1 =
            static_cast<int>(std::lround(clampTo(r.maxX() * sx + ox, below.x, below.x + below.w)));
        // The flip of y swaps the edges: the upper edge in design space, maxY, gives the smaller
        // output row.
        const int y0 =
            static_cast<int>(std::lround(clampTo(oy - r.maxY() * sx, below.y, below.y + below.h)));
        const int y1 =
            static_cast<int>(std::lround(clampTo(oy - r.minY() * sx, below.y, below.y + below.h)));
        clips_.push_back({x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
        emitClip();
    }
    void popClip() override {
        if (!clips_.empty()) {
            clips_.pop_back();
        }
        // The clip that applies again after the pop is recorded in full. Once the stack is empty
        // that is the whole viewport area, also when there was nothing to pop.
        emitClip();
    }

    std::vector<Command> commands;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;

private:
    // Clips are recorded as the resulting rectangle and not as push and pop, so the replay needs
    // no stack and can start in the middle of the list.
    void emitClip() {
        Command c;
        c.isClip = true;
        c.clip = clips_.empty() ? vp_.area() : clips_.back();
        commands.push_back(c);
    }

    perch::Viewport vp_;
    std::vector<SDL_Rect> clips_;
};

struct World {
    int width = 0;
    int height = 0;
    Screen screen = Screen::Home;
    Output output = Output::Software;
    std::string dataDir;
    std::unique_ptr<AppDelegate> app;
    perch::Window* window = nullptr;
    DrawList* list = nullptr;
    std::unique_ptr<DrawList> listOwner;
    std::map<const perch::Texture*, SDL_Texture*> raw;  // the replay's own textures
    size_t firstShown = 0;  // the first command not hidden under an opaque full-screen quad
    bool ok = false;
};

// At most one world is open at a time, because the stage, the application and the settings store
// behind it are shared by the whole process.
World* current = nullptr;

// Takes down what open() and record() set up; the caller deletes the World afterwards. The order
// matters: the replay's textures belong to the window's SDL renderer and go first, the stage lets
// go of that renderer before the view is released, and the settings are closed before their
// directory is removed. A failed removal is ignored through the error code.
void close(World& w) {
    for (auto& [texture, sdl] : w.raw) {
        SDL_DestroyTexture(sdl);
    }
    w.raw.clear();
    perch::Stage::current().reset();
    perch::Stage::current().setRenderer(nullptr);
    perch::Application::instance().releaseView();
    perch::installAudio(nullptr);
    perch::SettingsStore::instance().close();
    std::error_code ec;
    std::filesystem::remove_all(w.dataDir, ec);
}

void settle(int frames) {
    for (int i = 0; i < frames; ++i) {
        perch::Stage::current().tick(kFrame);
    }
}

// The screen as a player sees it at that size, through the game's launch: the home screen, or
// a game started from it.
World& open(Output output, Screen screen, int width, int height) {
    if (current != nullptr && current->output == output && current->screen == screen &&
        current->width == width && current->height == height) {
        return *current;
    }
    if (current != nullptr) {
        close(*current);
        delete current;
    }
    current = new World();
    World& w = *current;
    w.width = width;
    w.height = height;
    w.screen = screen;
    w.output = output;
    char tmpl[] = "/tmp/bramble-bench-frame-XXXXXX";
    w.dataDir = mkdtemp(tmpl);
    perch::SettingsStore::instance().open(w.dataDir + "/settings.db");
    // Not a first start: no help opening over the home screen.
    SaveManage::getInstance()->setBoolSave(SAVE_ID_BOOL_IS_FIRST_INSTALL, true);
    SaveManage::getInstance()->setBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, false);
    perch::installAudio(std::make_unique<perch::SilentAudio>());
    perch::FileUtils::instance().setSearchPaths({});

    perch::Stage& stage = perch::Stage::current();
    stage.reset();
    // A fresh launch: the design follows from this frame, not from the last size's.
    stage.setDesignResolution({});
    std::unique_ptr<perch::Window> view = bench::openOutput(output, width, height);
    if (!view) {
        return w;
    }
    w.window = view.get();
    perch::Application::instance().setView(std::move(view));
    stage.setRenderer(&w.window->renderer());
    w.app = std::make_unique<AppDelegate>();
    w.app->setSeed(1);
    w.app->setFirstScene([] { return HomeForm::scene(); });
    w.app->applicationDidFinishLaunching();
    settle(120);
    if (screen == Screen::Board) {
        auto game = GameScene::scene();
        if (!game) {
            return w;
        }
        stage.replaceScene(game);
        settle(180);
    }
    w.ok = stage.getRunningScene() != nullptr && !stage.getRunningScene()->getChildren().empty();
    return w;
}

// The draw list of the screen as it stands now, with SDL textures of its own for the replay.
bool record(World& w) {
    perch::Stage& stage = perch::Stage::current();
    perch::Scene* scene = stage.getRunningScene();
    if (scene == nullptr) {
        return false;
    }
    const perch::Viewport vp = perch::Viewport::fit(stage.getWinSize(), w.width, w.height);
    w.listOwner = std::make_unique<DrawList>(vp);
    w.list = w.listOwner.get();
    scene->visit(*w.list, perch::DrawState{});
    SDL_Renderer* r = w.window->renderer().sdl();
    for (const auto& c : w.list->commands) {
        if (c.isClip || c.texture == nullptr || w.raw.contains(c.texture)) {
            continue;
        }
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, c.texture->surface());
        if (t == nullptr) {
            return false;
        }
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        w.raw[c.texture] = t;
    }
    w.firstShown = 0;
    bool clipped = false;
    const SDL_Rect area = vp.area();
    const bool software = w.window->renderer().isSoftware();
    for (size_t i = 0; i < w.list->commands.size(); ++i) {
        const auto& c = w.list->commands[i];
        if (c.isClip) {
            clipped = !SDL_RectEquals(&c.clip, &area);
            continue;
        }
        if (clipped || c.vertexCount != 4 || c.blend == perch::BlendMode::Additive ||
            (c.texture != nullptr && !c.texture->isOpaque())) {
            continue;
        }
        const SDL_Vertex* v = w.list->vertices.data() + c.firstVertex;
        float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
        bool opaque = true;
        for (int k = 0; k < 4; ++k) {
            x0 = std::min(x0, v[k].position.x);
            x1 = std::max(x1, v[k].position.x);
            y0 = std::min(y0, v[k].position.y);
            y1 = std::max(y1, v[k].position.y);
            opaque = opaque && v[k].color.a == 255;
        }
        const bool flat = v[0].position.x == v[1].position.x || v[0].position.y == v[1].position.y;
        // Snapped to whole pixels in software, as the renderer draws it there.
        const auto snap = [software](float f) { return software ? std::round(f) : f; };
        if (opaque && flat &&
            perch::SdlRenderer::coversArea(snap(x0), snap(y0), snap(x1), snap(y1), area,
                                           software)) {
            w.firstShown = i;
        }
    }
    return !w.list->commands.empty();
}

void finish(World& w) {
    bench::finish(*w.window, w.output);
}

void drawOurs(World& w) {
    perch::Stage::current().draw();
    finish(w);
}

void replay(World& w, size_t first = 0) {
    SDL_Renderer* r = w.window->renderer().sdl();
    SDL_RenderSetClipRect(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    const DrawList& list = *w.list;
    for (size_t i = first; i < list.commands.size(); ++i) {
        const auto& c = list.commands[i];
        if (c.isClip) {
            SDL_RenderSetClipRect(r, &c.clip);
            continue;
        }
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        if (c.blend == perch::BlendMode::Additive) {
            mode = SDL_BLENDMODE_ADD;
        } else if (c.blend == perch::BlendMode::None) {
            mode = SDL_BLENDMODE_NONE;
        }
        SDL_Texture* t = c.texture != nullptr ? w.raw[c.texture] : nullptr;
        if (t != nullptr) {
            SDL_SetTextureBlendMode(t, mode);
        } else {
            SDL_SetRenderDrawBlendMode(r, mode);
        }
        SDL_RenderGeometry(r, t, list.vertices.data() + c.firstVertex, c.vertexCount,
                           list.indices.data() + c.firstIndex, c.indexCount);
    }
    SDL_RenderSetClipRect(r, nullptr);
    finish(w);
}

// RGBA32 means the bytes R, G, B, A in that order on any machine, so the caller can compare the
// first three bytes of each group of four as colours.
std::vector<Uint8> pixels(World& w) {
    std::vector<Uint8> out(static_cast<size_t>(w.width) * static_cast<size_t>(w.height) * 4);
    SDL_RenderReadPixels(w.window->renderer().sdl(), nullptr, SDL_PIXELFORMAT_RGBA32, out.data(),
                         w.width * 4);
    return out;
}

// Why a world could not be opened.
const char* failure(const World& w) {
    return w.window == nullptr ? bench::unavailable(w.output)
                               : "the screen could not be built from res/";
}

void Frame(benchmark::State& state, Output output, Screen screen, int width, int height) {
    World& w = open(output, screen, width, height);
    if (!w.ok) {
        state.SkipWithError(failure(w));
        return;
    }
    double worst = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        perch::Stage::current().tick(kFrame);
        finish(w);
        worst = std::max(
            worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                       .count());
    }
    state.counters["worst_ms"] = worst;
    const auto& stats = w.window->renderer().lastFrameStats();
    state.counters["geometry_calls"] = static_cast<double>(stats.geometryCalls);
    state.counters["triangles"] = static_cast<double>(stats.triangles);
    state.counters["covered_triangles"] = static_cast<double>(stats.coveredTriangles);
}

void OursOverRaw(benchmark::State& state, Output output, Screen screen, int width, int height) {
    World& w = open(output, screen, width, height);
    if (!w.ok || !record(w)) {
        state.SkipWithError(failure(w));
        return;
    }
    drawOurs(w);
    const auto ours = pixels(w);
    replay(w);
    const auto raw = pixels(w);
    double total = 0;
    for (size_t i = 0; i < ours.size(); i += 4) {
        int worst = 0;
        for (size_t k = 0; k < 3; ++k) {
            worst = std::max(worst, std::abs(static_cast<int>(ours[i + k]) - raw[i + k]));
        }
        total += worst;
    }

    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{};
    Clock::duration rawTime{};
    Clock::duration shownTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        drawOurs(w);
        const auto t1 = Clock::now();
        replay(w);
        const auto t2 = Clock::now();
        replay(w, w.firstShown);
        const auto t3 = Clock::now();
        oursTime += t1 - t0;
        rawTime += t2 - t1;
        shownTime += t3 - t2;
    }
    const double n = static_cast<double>(state.iterations());
    const double oursMs = std::chrono::duration<double, std::milli>(oursTime).count() / n;
    const double rawMs = std::chrono::duration<double, std::milli>(rawTime).count() / n;
    state.counters["ours_ms"] = oursMs;
    state.counters["raw_ms"] = rawMs;
    const double shownMs = std::chrono::duration<double, std::milli>(shownTime).count() / n;
    state.counters["ratio"] = oursMs / rawMs;
    state.counters["shown_raw_ms"] = shownMs;
    state.counters["ratio_to_shown"] = oursMs / shownMs;
    state.counters["draws"] = static_cast<double>(w.list->commands.size());
    state.counters["mean_difference"] = total / (static_cast<double>(ours.size()) / 4);
}

}  // namespace

int main(int argc, char** argv) {
    struct Size {
        int w;
        int h;
    };
    // The look book's sizes.
    const Size sizes[] = {{480, 960},   {640, 960},  {768, 1024}, {960, 960},
                          {1080, 1920}, {1280, 720}, {1920, 1080}};
    for (const Output output : {Output::Software, Output::Gpu}) {
        for (const Size s : sizes) {
            for (const Screen screen : {Screen::Home, Screen::Board}) {
                const std::string tail = std::string(nameOf(output)) + "/" + nameOf(screen) + "/" +
                                         std::to_string(s.w) + "x" + std::to_string(s.h);
                benchmark::RegisterBenchmark(("Frame/" + tail).c_str(), Frame, output, screen, s.w,
                                             s.h)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(("OursOverRaw/" + tail).c_str(), OursOverRaw, output,
                                             screen, s.w, s.h)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (current != nullptr) {
        close(*current);
        delete current;
        current = nullptr;
    }
    return 0;
}
