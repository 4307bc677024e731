// One move of the game through the real play screen, against the same move through the rules alone.
//
// PlayMove: a finger down and up on a tile next to the bird, through the stage's touch dispatch,
// into the shipped play screen (layout, map, tiles, bird, score atlas, footprints, silent sound
// manager): the tap test, the jump, the landing with its flood fill, an elimination of three
// tiles with their bursts, the score, a new colour and the end test. Nothing is drawn and no
// frame runs. Each move first paints the two tiles that the landing completes into a group.
//
// BareMove: the same move through the rules alone (game/rules/, which the screen drives): tap
// test, footprint, paint, flood fill, elimination, scoring, new colour and end test on the
// plain state, with nothing drawn.
//
// A move has a frame (16.7 ms) to itself; the interesting figure is the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/TzTmxMap.h"
#include "board/TzTmxTile.h"
#include "engine/audio/SilentAudio.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "engine/ui/Widget.h"
#include "play/PlayEffects.h"
#include "play/PlayForm.h"
#include "rules/Rules.h"
#include "util/GTools.h"

namespace {

constexpr int kW = 7;
constexpr int kH = 9;

// --- the real screen ---------------------------------------------------------------------------

struct Screen {
    std::shared_ptr<perch::Scene> scene;
    std::shared_ptr<PlayForm> play;
    perch::SilentAudio* audio = nullptr;
    std::string dataDir;
};

Screen openScreen() {
    Screen s;
    char tmpl[] = "/tmp/bramble-bench-move-XXXXXX";
    s.dataDir = mkdtemp(tmpl);
    perch::SettingsStore::instance().open(s.dataDir + "/settings.db");
    perch::FileUtils::instance().setSearchPaths({"res"});
    auto audio = std::make_unique<perch::SilentAudio>();
    s.audio = audio.get();
    perch::installAudio(std::move(audio));

    perch::Stage& stage = perch::Stage::current();
    stage.reset();
    stage.setRenderer(nullptr);
    stage.setFrameSize({640, 960});
    stage.setDesignResolution({640, 960});
    s.scene = perch::Scene::create();
    stage.runWithScene(s.scene);
    GTools::getInstance()->seedRandom(1);
    s.play = PlayForm::create();
    if (s.play) {
        s.scene->addChild(s.play, 1);
        stage.tick(1.0f / 60);  // widgets enter and listen
    }
    return s;
}

void closeScreen(Screen& s) {
    s.play.reset();
    s.scene.reset();
    perch::Stage::current().reset();
    perch::installAudio(nullptr);
    perch::SettingsStore::instance().close();
    std::error_code ec;
    std::filesystem::remove_all(s.dataDir, ec);
}

perch::Vec2 worldCentre(const perch::Node& node) {
    const perch::Size& size = node.getContentSize();
    return node.convertToWorldSpace({size.width / 2, size.height / 2});
}

void PlayMove(benchmark::State& state) {
    Screen s = openScreen();
    if (!s.play || s.play->getMap() == nullptr) {
        state.SkipWithError("the play screen could not be built from res/");
        closeScreen(s);
        return;
    }
    TzTmxMap& map = *s.play->getMap();
    // The bird walks up and down between (3, 3) and (3, 4); two tiles of its colour wait to the
    // left of each landing, so every move eliminates three.
    auto cell = [&](int x, int y) { return map.getTmxTileByDirect({x, y}); };
    s.play->checkEliminate(cell(3, 3));  // the bird on (3, 3), whatever the start was
    s.play->setTileColor(cell(3, 3), ETileColorType_BLANK);
    perch::EventDispatcher& events = perch::Stage::current().events();
    int row = 4;
    int eliminated = 0;
    for (auto _ : state) {
        s.play->setTileColor(cell(1, row), ETileColorType_COLOR1);
        s.play->setTileColor(cell(2, row), ETileColorType_COLOR1);
        s.play->setCurrentColor(ETileColorType_COLOR1);
        const perch::Vec2 p = worldCentre(*cell(3, row));
        events.dispatchTouch(perch::TouchPhase::Began, 0, p);
        events.dispatchTouch(perch::TouchPhase::Ended, 0, p);

        state.PauseTiming();
        eliminated += s.play->getComboCount() > 0 ? 1 : 0;
        // No frame runs, so the bursts would pile up; the run of combos would overflow.
        for (int x = 1; x <= 3; ++x) {
            for (const auto& child : std::vector(cell(x, row)->getChildren())) {
                if (dynamic_cast<perch::ParticleSystem*>(child.get()) != nullptr) {
                    child->removeFromParent();
                }
            }
        }
        // The score keeps growing, so barriers start to appear; clear them so the next move
        // still has its three tiles free.
        for (int tag = 1; tag <= kW * kH; ++tag) {
            if (TzTmxTile* t = map.getTmxTileByTag(tag); t != nullptr && t->getBarrierCount() > 0) {
                s.play->setTileBarrier(t, 0);
            }
        }
        // The move's feedback (pops, ghosts of cleared tiles, the "+N" and combo texts) would
        // pile up too; a frame would let it finish and remove itself.
        if (PlayEffects* fx = s.play->getEffects()) {
            for (const auto& child : std::vector(fx->getChildren())) {
                if (child->getNumberOfRunningActions() > 0) {
                    child->removeFromParent();
                }
            }
            if (perch::Node* over = fx->getOverNode()) {
                for (const auto& child : std::vector(over->getChildren())) {
                    if (child->getName() == PlayEffects::kPointsName ||
                        child->getName() == PlayEffects::kComboName) {
                        child->removeFromParent();
                    }
                }
            }
        }
        s.play->setComboCount(0);
        s.audio->clearCalls();
        row = row == 4 ? 3 : 4;
        state.ResumeTiming();
    }
    if (eliminated != static_cast<int>(state.iterations())) {
        state.SkipWithError("a move did not eliminate");
    }
    benchmark::DoNotOptimize(s.play->getScore());
    closeScreen(s);
}

// --- the same rules on the bare state --------------------------------------------------------

// The game's own generator, as the play screen uses it.
class RandDraws : public rules::Draws {
public:
    int random(int min, int count) override { return count <= 0 ? min : min + std::rand() % count; }
};

void BareMove(benchmark::State& state) {
    rules::GameState g = rules::GameState::empty(kW, kH);
    RandDraws draws;
    const rules::Dice dice{draws, {}};
    g.bird = 3 * kW + 3;
    int row = 4;
    int eliminated = 0;
    for (auto _ : state) {
        g.colors[static_cast<size_t>(row * kW + 1)] = ETileColorType_COLOR1;
        g.colors[static_cast<size_t>(row * kW + 2)] = ETileColorType_COLOR1;
        g.color = ETileColorType_COLOR1;
        const int target = row * kW + 3;
        if (rules::canMoveTo(g, target)) {
            eliminated += rules::move(g, target, dice).eliminated ? 1 : 0;
        }
        g.combo = 0;
        row = row == 4 ? 3 : 4;
    }
    if (eliminated != static_cast<int>(state.iterations())) {
        state.SkipWithError("a move did not eliminate");
    }
    benchmark::DoNotOptimize(g.score);
}

}  // namespace

BENCHMARK(PlayMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareMove)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
