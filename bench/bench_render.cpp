// What our scene graph costs on top of SDL, on the software renderer at 640 x 960; both sides
// clear the frame and wait for SDL to finish rasterising.
//
// Rotated: 2,000 small (4 x 4) textured, rotated, translucent sprites in a node tree, drawn
// through Stage::draw, against the very same quads handed to SDL_RenderGeometry in one call.
// Goal: ours / raw <= 1.05.
//
// Unrotated: 2,000 unturned translucent sprites (the same image at twice its size, on whole
// pixels), against one SDL_RenderCopy per sprite with its alpha. Goal: ours / raw <= 1.1.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/platform/Window.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace {

constexpr int kGroups = 20;
constexpr int kPerGroup = 100;
constexpr int kSprites = kGroups * kPerGroup;
constexpr int kWidth = 640;
constexpr int kHeight = 960;

// Records what the tree draws, already mapped to output pixels, as one SDL vertex list.
class Recorder : public perch::Renderer {
public:
    void beginFrame(const perch::Size& /*designSize*/) override {}
    void endFrame() override {}
    void drawTriangles(const perch::Texture*, const perch::Vertex* v, int n, const int* idx, int ni,
                       perch::BlendMode) override {
        const int base = static_cast<int>(vertices.size());
        for (int i = 0; i < n; ++i) {
            SDL_Vertex out;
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
        sink += v[n - 1].position.x;
    }
    float sink = 0;
};

struct Copy {
    SDL_Rect dst;
    uint8_t alpha;
};

struct World {
    std::unique_ptr<perch::Window> window;
    std::shared_ptr<perch::Scene> scene;
    std::shared_ptr<perch::Node> rotated;
    std::shared_ptr<perch::Node> unrotated;
    std::shared_ptr<perch::Texture> texture;
    SDL_Texture* rawTexture = nullptr;
    Recorder quads;            // the rotated sprites
    std::vector<Copy> copies;  // the unrotated ones, as SDL_RenderCopy rectangles
};

World& world() {
    static World* w = [] {
        auto* made = new World();
        made->window = perch::Window::createHeadless(kWidth, kHeight);
        if (!made->window) {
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
        auto next = [&seed](int range) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
        };
        made->rotated = perch::Node::create();
        made->unrotated = perch::Node::create();
        made->scene->addChild(made->rotated);
        made->scene->addChild(made->unrotated);
        for (int g = 0; g < kGroups; ++g) {
            auto group = perch::Node::create();
            group->setPosition(static_cast<float>(20 + (g % 4) * 150),
                               static_cast<float>(20 + (g / 4) * 180));
            group->setRotation(static_cast<float>(g * 3));
            for (int i = 0; i < kPerGroup; ++i) {
                auto s = perch::Sprite::createWithTexture(made->texture);
                s->setPosition(static_cast<float>(next(160)), static_cast<float>(next(170)));
                s->setRotation(static_cast<float>(next(360)));
                s->setOpacity(static_cast<uint8_t>(120 + next(100)));
                group->addChild(s);
            }
            made->rotated->addChild(group);
        }
        made->rotated->visit(made->quads, perch::DrawState{});

        for (int i = 0; i < kSprites; ++i) {
            auto s = perch::Sprite::createWithTexture(made->texture);
            s->setAnchorPoint({0, 0});
            s->setScale(2);
            const int x = next(kWidth - 8);
            const int y = next(kHeight - 8);
            const auto alpha = static_cast<uint8_t>(120 + next(100));
            s->setPosition(static_cast<float>(x), static_cast<float>(y));
            s->setOpacity(alpha);
            made->unrotated->addChild(s);
            made->copies.push_back({{x, kHeight - y - 8, 8, 8}, alpha});
        }
        return made;
    }();
    return *w;
}

void drawOurs(World& w) {
    perch::Stage::current().draw();
    SDL_RenderFlush(w.window->renderer().sdl());
}

void drawRaw(World& w) {
    SDL_Renderer* r = w.window->renderer().sdl();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_RenderGeometry(r, w.rawTexture, w.quads.vertices.data(),
                       static_cast<int>(w.quads.vertices.size()), w.quads.indices.data(),
                       static_cast<int>(w.quads.indices.size()));
    SDL_RenderFlush(r);
}

void drawRawCopies(World& w) {
    SDL_Renderer* r = w.window->renderer().sdl();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const Copy& c : w.copies) {
        SDL_SetTextureAlphaMod(w.rawTexture, c.alpha);
        SDL_RenderCopy(r, w.rawTexture, nullptr, &c.dst);
    }
    SDL_RenderFlush(r);
}

// Which of the two sprite sets the scene shows.
void show(World& w, bool rotated) {
    w.rotated->setVisible(rotated);
    w.unrotated->setVisible(!rotated);
}

bool ready(benchmark::State& state, bool rotated = true) {
    if (!world().window || world().quads.vertices.size() != 4u * kSprites) {
        state.SkipWithError("no headless renderer");
        return false;
    }
    show(world(), rotated);
    return true;
}

void BM_SceneGraph(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    World& w = world();
    for (auto _ : state) {
        drawOurs(w);
    }
    state.counters["geometry_calls"] =
        static_cast<double>(w.window->renderer().lastFrameStats().geometryCalls);
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_SceneGraph)->Unit(benchmark::kMicrosecond);

void BM_RawGeometry(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    World& w = world();
    for (auto _ : state) {
        drawRaw(w);
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_RawGeometry)->Unit(benchmark::kMicrosecond);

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
        const auto t1 = Clock::now();
        raw();
        const auto t2 = Clock::now();
        oursTime += t1 - t0;
        rawTime += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const double oursUs = std::chrono::duration<double, std::micro>(oursTime).count() / n;
    const double rawUs = std::chrono::duration<double, std::micro>(rawTime).count() / n;
    state.counters["ours_us"] = oursUs;
    state.counters["raw_us"] = rawUs;
    state.counters["ratio"] = oursUs / rawUs;
}

void BM_OursOverRaw(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    World& w = world();
    pairedRun(
        state, [&w] { drawOurs(w); }, [&w] { drawRaw(w); });
    state.counters["overhead_ns_per_sprite"] =
        (state.counters["ours_us"] - state.counters["raw_us"]) * 1000.0 / kSprites;
}
BENCHMARK(BM_OursOverRaw)->Unit(benchmark::kMicrosecond);

void BM_UnrotatedSceneGraph(benchmark::State& state) {
    if (!ready(state, false)) {
        return;
    }
    World& w = world();
    for (auto _ : state) {
        drawOurs(w);
    }
    state.counters["geometry_calls"] =
        static_cast<double>(w.window->renderer().lastFrameStats().geometryCalls);
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_UnrotatedSceneGraph)->Unit(benchmark::kMicrosecond);

void BM_UnrotatedRenderCopy(benchmark::State& state) {
    if (!ready(state, false)) {
        return;
    }
    World& w = world();
    for (auto _ : state) {
        drawRawCopies(w);
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_UnrotatedRenderCopy)->Unit(benchmark::kMicrosecond);

void BM_UnrotatedOursOverRenderCopy(benchmark::State& state) {
    if (!ready(state, false)) {
        return;
    }
    World& w = world();
    pairedRun(
        state, [&w] { drawOurs(w); }, [&w] { drawRawCopies(w); });
}
BENCHMARK(BM_UnrotatedOursOverRenderCopy)->Unit(benchmark::kMicrosecond);

// The tree walk alone (transforms, cascades, quads), with no drawing at all.
void BM_TreeWalkOnly(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    World& w = world();
    NullRenderer null;
    for (auto _ : state) {
        w.rotated->visit(null, perch::DrawState{});
        benchmark::DoNotOptimize(null.sink);
    }
    state.counters["ns_per_sprite"] = benchmark::Counter(
        static_cast<double>(kSprites),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TreeWalkOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
