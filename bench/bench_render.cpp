// What our scene graph costs on top of SDL at 640 x 960, on SDL's software renderer (headless)
// and on the GPU (a window; needs a display, e.g. xvfb-run, where it is Mesa's GL; skipped
// otherwise), with 2,000 and 50,000 sprites. Both sides clear the frame and wait for SDL to
// finish rasterising.
//
// Turned: small (4 x 4) textured, turned, translucent sprites in a node tree (groups of 100),
// drawn through Stage::draw, against the very same quads handed to SDL_RenderGeometry in one
// call.
// Unturned: unturned translucent sprites (the same image at twice its size, on whole pixels),
// against one SDL_RenderCopy per sprite with its alpha.
// OursOverRaw/... holds both in turn in one loop. Goal: ratio <= 1.05 in all four cases on
// both renderers.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchOutput.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/platform/Window.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace {

// Sprite counts must be multiples of this: the group count is an integer division, so a remainder
// would be dropped and ready() would refuse the world. 2000 sprites make 20 groups.
constexpr int kPerGroup = 100;
// Used for the window, the stage's frame and its design size alike, so one design unit is one
// pixel and the recorded quads need no scaling.
constexpr int kWidth = 640;
constexpr int kHeight = 960;

using bench::Output;

// Records what the tree draws, already mapped to output pixels, as one SDL vertex list.
class Recorder : public perch::Renderer {
public:
    void beginFrame(const perch::Size& /*designSize*/) override {}
    void endFrame() override {}
    // Texture and blend mode are dropped, because drawRaw replays the whole list in one call with
    // one texture. That holds only while all the turned sprites share one image.
    void drawTriangles(const perch::Texture*, const perch::Vertex* v, int n, const int* idx, int ni,
                       perch::BlendMode) override {
        // Indices arrive counted from the start of their own call. With 4 vertices already stored,
        // an incoming index 2 becomes 6 in the joint list.
        const int base = static_cast<int>(vertices.size());
        for (int i = 0; i < n; ++i) {
            SDL_Vertex out;
            // The stage's y runs upwards and SDL's downwards, so y = 20 lands on output row 940.
            out.position = {v[i].position.x, static_cast<float>(kHeight) - v[i].position.y};
            out.color = {v[i].color.r, v[i].color.g, v[i].color.b, v[i].color.a};
            out.tex_coord = {v[i].uv.x, v[i].uv.y};
            vertices.push_back(out);
        }
        for (int i = 0; i < ni; ++i) {
            indices.push_back(idx[i] + base);
        }
    }
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

// Walks the tree and throws the quads away: the scene graph's own share.
class NullRenderer : public perch::Renderer {
public:
    void beginFrame(const perch::Size& /*designSize*/) override {}
    void endFrame() override {}
    void drawTriangles(const perch::Texture*, const perch::Vertex* v, int n, const int*, int,
                       perch::BlendMode) override {
        // Reading the last vertex gives the quads a consumer, which TreeWalkOnly then keeps alive.
        // It needs n to be at least 1.
        sink += v[n - 1].position.x;
    }
    float sink = 0;
};

// One SDL_RenderCopy call: the rectangle is in output pixels from the top left, and the alpha is
// set on the texture just before the copy.
struct Copy {
    SDL_Rect dst;
    uint8_t alpha;
};

struct World {
    Output output = Output::Software;
    int sprites = 0;
    // Null when the output could not be opened. Declared before the scene, nodes and texture, so
    // it is destroyed after them.
    std::unique_ptr<perch::Window> window;
    std::shared_ptr<perch::Scene> scene;
    std::shared_ptr<perch::Node> rotated;
    std::shared_ptr<perch::Node> unrotated;
    std::shared_ptr<perch::Texture> texture;
    // Owned by hand and tied to the window's renderer, so close() destroys it before the window
    // goes.
    SDL_Texture* rawTexture = nullptr;
    Recorder quads;            // the rotated sprites
    std::vector<Copy> copies;  // the unrotated ones, as SDL_RenderCopy rectangles
};

World* current = nullptr;

// Order matters: the stage lets go of the scene and the renderer first, then the raw texture goes,
// and the window that holds the renderer goes last with the world. Null is accepted, for the first
// world and for a run that built none.
void close(World* w) {
    if (w == nullptr) {
        return;
    }
    perch::Stage::current().reset();
    perch::Stage::current().setRenderer(nullptr);
    if (w->rawTexture != nullptr) {
        SDL_DestroyTexture(w->rawTexture);
    }
    delete w;
}

// Keeps one world at a time and reuses it while output and sprite count stay the same, so
// consecutive benchmarks don't rebuild up to 50000 sprites. A world whose window failed to open is
// kept too, and isn't retried for the same pair.
World& world(Output output, int sprites) {
    if (current != nullptr && current->output == output && current->sprites == sprites) {
        return *current;
    }
    close(current);
    current = [output, sprites] {
        auto* made = new World();
        made->output = output;
        made->sprites = sprites;
        made->window = bench::openOutput(output, kWidth, kHeight);
        if (!made->window) {
            // Returned half built, with no window and no quads; ready() turns that into a skipped
            // benchmark.
            return made;
        }
        perch::Stage& stage = perch::Stage::current();
        stage.setFrameSize({kWidth, kHeight});
        stage.setDesignResolution({kWidth, kHeight});
        made->scene = perch::Scene::create();
        stage.runWithScene(made->scene);
        stage.setRenderer(&made->window->renderer());

        SDL_Surface* dot = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
        for (int y = 0; y < 4; ++y) {
            auto* row =
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(dot->pixels) + y * dot->pitch);
            for (int x = 0; x < 4; ++x) {
                const bool edge = x == 0 || y == 0 || x == 3 || y == 3;
                row[x] =
                    SDL_MapRGBA(dot->format, 250, static_cast<Uint8>(60 * x), 90, edge ? 160 : 255);
            }
        }
        made->rawTexture = SDL_CreateTextureFromSurface(made->window->renderer().sdl(), dot);
        SDL_SetTextureBlendMode(made->rawTexture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(made->rawTexture, SDL_ScaleModeLinear);
        made->texture = perch::TextureCache::fromSurface("bench-dot", dot);

        // A fixed pseudo-random layout, the same on every run.
        uint32_t seed = 12345;
        // Gives 0 to range - 1; range must be positive. The state wraps modulo 2^32, and the shift
        // discards the low bits, which repeat soonest in this kind of generator.
        auto next = [&seed](int range) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
        };
        made->rotated = perch::Node::create();
        made->unrotated = perch::Node::create();
        made->scene->addChild(made->rotated);
        made->scene->addChild(made->unrotated);
        const int groups = sprites / kPerGroup;
        for (int g = 0; g < groups; ++g) {
            auto group = perch::Node::create();
            // Four columns by five rows: group 7 is at column 3, row 1, so at (470, 200). The
            // places repeat after 20 groups, so 500 groups stack 25 deep, each turned 3 degrees
            // further than the one before.
            group->setPosition(static_cast<float>(20 + (g % 4) * 150),
                               static_cast<float>(20 + (g / 4 % 5) * 180));
            group->setRotation(static_cast<float>(g * 3));
            for (int i = 0; i < kPerGroup; ++i) {
                auto s = perch::Sprite::createWithTexture(made->texture);
                s->setPosition(static_cast<float>(next(160)), static_cast<float>(next(170)));
                s->setRotation(static_cast<float>(next(360)));
                // 120 to 219, never fully opaque, so each sprite has to be blended.
                s->setOpacity(static_cast<uint8_t>(120 + next(100)));
                group->addChild(s);
            }
            made->rotated->addChild(group);
        }
        // Recorded once, after the last group is in, so the raw side pays nothing for transforms.
        // Visiting this node and not the scene keeps the unturned sprites out of the list.
        made->rotated->visit(made->quads, perch::DrawState{});

        for (int i = 0; i < sprites; ++i) {
            auto s = perch::Sprite::createWithTexture(made->texture);
            // With the anchor in the corner, a whole-number position puts the edges of the 8 x 8
            // sprite on whole pixels, as the copy rectangle needs.
            s->setAnchorPoint({0, 0});
            s->setScale(2);
            // At most 631, so the right edge is at 639 at the furthest and nothing is cut off. The
            // values go into locals because the sprite and its copy must both get them.
            const int x = next(kWidth - 8);
            const int y = next(kHeight - 8);
            const auto alpha = static_cast<uint8_t>(120 + next(100));
            s->setPosition(static_cast<float>(x), static_cast<float>(y));
            s->setOpacity(alpha);
            made->unrotated->addChild(s);
            // SDL wants the top edge: a sprite with its lower edge at y = 100 covers output rows
            // 852 to 859, since 960 - 100 - 8 = 852.
            made->copies.push_back({{x, kHeight - y - 8, 8, 8}, alpha});
        }
        return made;
    }();
    return *current;
}

void finish(World& w) {
    bench::finish(*w.window, w.output);
}

// Draws without a tick, so no frame step is timed along with the drawing.
void drawOurs(World& w) {
    perch::Stage::current().draw();
    finish(w);
}

void drawRaw(World& w) {
    SDL_Renderer* r = w.window->renderer().sdl();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    // The whole set goes in one call, so this side has no cost per sprite beyond SDL's own.
    SDL_RenderGeometry(r, w.rawTexture, w.quads.vertices.data(),
                       static_cast<int>(w.quads.vertices.size()), w.quads.indices.data(),
                       static_cast<int>(w.quads.indices.size()));
    finish(w);
}

void drawRawCopies(World& w) {
    SDL_Renderer* r = w.window->renderer().sdl();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const Copy& c : w.copies) {
        // The last alpha stays on the texture, but drawRaw is not affected: SDL_RenderGeometry
        // takes its alpha from the vertices.
        SDL_SetTextureAlphaMod(w.rawTexture, c.alpha);
        SDL_RenderCopy(r, w.rawTexture, nullptr, &c.dst);
    }
    finish(w);
}

// The plain-SDL side for the sprite set shown.
void drawRawFor(World& w, bool rotated) {
    if (rotated) {
        drawRaw(w);
    } else {
        drawRawCopies(w);
    }
}

// Which of the two sprite sets the scene shows.
void show(World& w, bool rotated) {
    // Both sets hang in the same scene and the world is shared between turned and unturned runs,
    // so this has to be set again for each benchmark.
    w.rotated->setVisible(rotated);
    w.unrotated->setVisible(!rotated);
}

// Common start of the benchmarks. On null the error is already reported and the caller must return
// without entering its timing loop.
World* ready(benchmark::State& state, Output output, int sprites, bool rotated) {
    World& w = world(output, sprites);
    // Four vertices per sprite, 8000 for 2000 sprites, shows that the tree emitted one quad for
    // each; otherwise the two sides would not be drawing the same thing.
    if (!w.window || w.quads.vertices.size() != 4u * static_cast<size_t>(sprites)) {
        state.SkipWithError(bench::unavailable(output));
        return nullptr;
    }
    show(w, rotated);
    return &w;
}

// Both in turn in one loop, so drift of the machine touches both alike; the mean of each in
// microseconds and their ratio as counters.
template <typename Ours, typename Raw>
void pairedRun(benchmark::State& state, Ours ours, Raw raw) {
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{};
    Clock::duration rawTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours();
        // One reading ends our share and starts the raw one. Both callbacks must wait for their
        // own rasterising, or work left over from one would be charged to the other.
        const auto t1 = Clock::now();
        raw();
        const auto t2 = Clock::now();
        oursTime += t1 - t0;
        rawTime += t2 - t1;
    }
    // Totals are divided by the iterations: 21 ms against 20 ms over 10 rounds gives 2100 and 2000
    // microseconds, a ratio of 1.05.
    const double n = static_cast<double>(state.iterations());
    const double oursUs = std::chrono::duration<double, std::micro>(oursTime).count() / n;
    const double rawUs = std::chrono::duration<double, std::micro>(rawTime).count() / n;
    state.counters["ours_us"] = oursUs;
    state.counters["raw_us"] = rawUs;
    state.counters["ratio"] = oursUs / rawUs;
}

void SceneGraph(benchmark::State& state, Output output, int sprites, bool rotated) {
    World* w = ready(state, output, sprites, rotated);
    if (w == nullptr) {
        return;
    }
    for (auto _ : state) {
        drawOurs(*w);
    }
    // Taken after the loop, so it describes the last frame drawn, not a sum over all of them.
    state.counters["geometry_calls"] =
        static_cast<double>(w->window->renderer().lastFrameStats().geometryCalls);
    state.SetItemsProcessed(state.iterations() * sprites);
}

void Raw(benchmark::State& state, Output output, int sprites, bool rotated) {
    World* w = ready(state, output, sprites, rotated);
    if (w == nullptr) {
        return;
    }
    for (auto _ : state) {
        drawRawFor(*w, rotated);
    }
    state.SetItemsProcessed(state.iterations() * sprites);
}

void OursOverRaw(benchmark::State& state, Output output, int sprites, bool rotated) {
    World* w = ready(state, output, sprites, rotated);
    if (w == nullptr) {
        return;
    }
    pairedRun(
        state, [w] { drawOurs(*w); }, [w, rotated] { drawRawFor(*w, rotated); });
    // Reads the counters that pairedRun has just set, so it must follow it. 2100 against 2000
    // microseconds for 2000 sprites is 50 ns each; the figure is negative when our side is faster.
    state.counters["overhead_ns_per_sprite"] =
        (state.counters["ours_us"] - state.counters["raw_us"]) * 1000.0 / sprites;
}

// The tree walk alone (transforms, cascades, quads), with no drawing at all.
void TreeWalkOnly(benchmark::State& state, Output output, int sprites, bool rotated) {
    World* w = ready(state, output, sprites, rotated);
    if (w == nullptr) {
        return;
    }
    NullRenderer null;
    // Visited directly, past the stage and the scene, so only this sprite set is walked.
    perch::Node& tree = rotated ? *w->rotated : *w->unrotated;
    for (auto _ : state) {
        tree.visit(null, perch::DrawState{});
        benchmark::DoNotOptimize(null.sink);
    }
    // The rate is sprites times iterations over time, and inverting it gives seconds per sprite.
    // 2000 sprites in 100 microseconds come to 5e-8, which the library prints as 50n.
    state.counters["ns_per_sprite"] = benchmark::Counter(
        static_cast<double>(sprites),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
    for (const Output output : {Output::Software, Output::Gpu}) {
        for (const int sprites : {2000, 50000}) {
            // Innermost of the three settings, because turned and unturned runs share a world: a
            // full run builds four worlds, each serving eight benchmarks.
            for (const bool rotated : {true, false}) {
                const std::string tail = std::string(bench::nameOf(output)) + "/" +
                                         (rotated ? "turned" : "unturned") + "/" +
                                         std::to_string(sprites);
                for (const auto& [name, fn] :
                     {std::pair{"SceneGraph/", &SceneGraph}, std::pair{"Raw/", &Raw},
                      std::pair{"OursOverRaw/", &OursOverRaw},
                      std::pair{"TreeWalkOnly/", &TreeWalkOnly}}) {
                    benchmark::RegisterBenchmark((name + tail).c_str(), fn, output, sprites,
                                                 rotated)
                        ->Unit(benchmark::kMicrosecond);
                }
            }
        }
    }
    // Takes the library's own flags out of argv, so whatever is left can be reported as
    // unrecognised.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The last world is still open here, as world() closes one only when it needs another.
    close(current);
    current = nullptr;
    return 0;
}
