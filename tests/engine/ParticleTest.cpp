#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Renderer.h"
#include "engine/particles/ParticleConfig.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture.h"
#include "support/RenderFixture.h"
#include "support/StageFixture.h"

using perch::BlendMode;
using perch::EmitterType;
using perch::ParticleConfig;
using perch::ParticleSystem;

namespace {

// Ends in a slash, so that file names can be appended as they are. Expected texture keys are built
// from it too and compared as whole strings.
const std::string kDir = std::string(BRAMBLE_TEST_DATA) + "/particles/";

// Counts what reaches the renderer and keeps the last batch.
class CountingRenderer : public perch::Renderer {
public:
    void beginFrame(const perch::Size& /*designSize*/) override {}
    void endFrame() override {}
    void drawTriangles(const perch::Texture* texture, const perch::Vertex* vertices,
                       int vertexCount, const int* indices, int indexCount,
                       BlendMode blendMode) override {
        // Adds up over the renderer's whole life, since beginFrame() does not reset it. A test
        // that visits the scene twice with one renderer has to count both visits.
        ++calls;
        lastTexture = texture;
        // The parameters hide the members of the same name, hence this->. The arrays are copied so
        // that a test can look at them after the visit has returned.
        this->vertices.assign(vertices, vertices + vertexCount);
        this->indices.assign(indices, indices + indexCount);
        blend = blendMode;
    }
    int calls = 0;
    // Not owned, and used only to compare addresses with the texture a test expects.
    const perch::Texture* lastTexture = nullptr;
    std::vector<perch::Vertex> vertices;
    std::vector<int> indices;
    BlendMode blend = BlendMode::None;
};

// A plain white effect with no variance, emitting one particle per frame or faster.
ParticleConfig steadyConfig() {
    ParticleConfig c;
    // The emission rate follows from maxParticles / lifespan, here 1 / 10 = 0.1 a second. Tests
    // that need a particle in the very first frame therefore call setEmissionRate() on the system.
    c.maxParticles = 1;
    // Emission has to outlast the tests: some wait for a new particle to take the place of a dead
    // one, which a system with a short duration would not deliver.
    c.duration = -1;
    c.lifespan = 10;
    c.startSize = 10;
    c.startColor = {1, 1, 1, 1};
    c.finishColor = {1, 1, 1, 1};
    return c;
}

// The entries go in unescaped, so they must be complete key and value pairs of valid XML. A test
// that wants the text accepted has to include maxParticles among them.
std::string plistWith(const std::string& entries) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + entries + "</dict></plist>";
}

// Fixture for the tests that need no real drawing. Whatever it changes outside itself (seed,
// config cache, log sink, texture cache) outlives one test, so both ends of a test put it in a
// known state.
class ParticleTest : public testing_support::StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        // Variances are drawn from this generator. A fixed seed keeps counts and positions the
        // same from run to run and independent of the tests that ran before.
        perch::effectsRandom().seed(20240601);
        // A file that failed to load is logged only once until the cache is cleared. Without this,
        // a file already tried by an earlier test would fail silently and the counts of log lines
        // would be wrong.
        ParticleConfig::clearCache();
        // The sink holds this, so it must not outlive the fixture; TearDown() takes it out again.
        perch::setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override {
        perch::resetLogSink();
        perch::TextureCache::instance().clear();
        // The base class goes last, in the reverse order of SetUp(), so that its part of the
        // fixture is still whole while the sink and the textures go.
        StageFixture::TearDown();
    }

    // Gives back the pointer it was passed, so that creating and adding fit in one expression
    // while the caller keeps a share of the system next to the scene's.
    std::shared_ptr<ParticleSystem> addToScene(const std::shared_ptr<ParticleSystem>& system) {
        scene->addChild(system);
        return system;
    }

    // One element for each call of the sink. Tests count the elements to tell a message given once
    // from one that is repeated.
    std::vector<std::string> logLines;
};

// --- reading files ------------------------------------------------------------------------

TEST_F(ParticleTest, ReadsGravityEmitterFile) {
    const auto c = ParticleConfig::load(kDir + "gravity.plist");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->emitterType, EmitterType::Gravity);
    EXPECT_EQ(c->maxParticles, 30);
    EXPECT_FLOAT_EQ(c->duration, 0.25f);
    EXPECT_FALSE(c->isForever());
    EXPECT_FLOAT_EQ(c->lifespan, 0.5f);
    EXPECT_FLOAT_EQ(c->lifespanVariance, 0.1f);
    EXPECT_FLOAT_EQ(c->angle, 90);
    EXPECT_FLOAT_EQ(c->angleVariance, 30);
    EXPECT_FLOAT_EQ(c->speed, 120);
    EXPECT_FLOAT_EQ(c->speedVariance, 20);
    EXPECT_EQ(c->gravity, perch::Vec2(0, -300));
    EXPECT_FLOAT_EQ(c->radialAcceleration, 10);
    EXPECT_FLOAT_EQ(c->radialAccelerationVariance, 2);
    EXPECT_FLOAT_EQ(c->tangentialAcceleration, -5);
    EXPECT_FLOAT_EQ(c->tangentialAccelerationVariance, 1);
    EXPECT_EQ(c->sourcePositionVariance, perch::Vec2(8, 4));
    EXPECT_FLOAT_EQ(c->startSize, 24);
    EXPECT_FLOAT_EQ(c->startSizeVariance, 6);
    EXPECT_FLOAT_EQ(c->finishSize, 4);
    EXPECT_FLOAT_EQ(c->finishSizeVariance, 1);
    EXPECT_EQ(c->startColor, (perch::ParticleColor{1, 0.8f, 0.2f, 1}));
    EXPECT_EQ(c->startColorVariance, (perch::ParticleColor{0, 0.1f, 0, 0}));
    EXPECT_EQ(c->finishColor, (perch::ParticleColor{1, 0.2f, 0, 0}));
    EXPECT_FLOAT_EQ(c->rotationStartVariance, 45);
    EXPECT_FLOAT_EQ(c->rotationEnd, 180);
    EXPECT_EQ(c->blend, BlendMode::Additive);
    EXPECT_EQ(c->textureFileName, "spark.png");
    // The file holds no rate; it is derived: 30 particles / 0.5 s of life = 60 a second.
    EXPECT_FLOAT_EQ(c->emissionRate(), 60.0f);
    EXPECT_TRUE(logLines.empty());
}

TEST_F(ParticleTest, ReadsRadialEmitterFile) {
    const auto c = ParticleConfig::load(kDir + "radial.plist");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->emitterType, EmitterType::Radial);
    EXPECT_EQ(c->maxParticles, 40);
    EXPECT_TRUE(c->isForever());
    EXPECT_FLOAT_EQ(c->maxRadius, 100);
    EXPECT_FLOAT_EQ(c->minRadius, 10);
    EXPECT_FLOAT_EQ(c->rotatePerSecond, 90);
    EXPECT_FLOAT_EQ(c->rotatePerSecondVariance, 15);
    EXPECT_FLOAT_EQ(c->angleVariance, 180);
    EXPECT_LT(c->finishSize, 0);  // -1: keeps the start size
    EXPECT_EQ(c->blend, BlendMode::PremultipliedAlpha);
    EXPECT_TRUE(c->hasEmbeddedTexture);
    // 40 particles at 20 a second means a lifespan of 2 s. ForeverSystemKeepsGoing relies on that
    // number for its timing.
    EXPECT_FLOAT_EQ(c->emissionRate(), 20.0f);
}

// Only the pair decides the mode. Destination 1 gives Additive with source 770 and with source 1,
// whereas destination 771 gives Alpha or PremultipliedAlpha depending on the source.
TEST_F(ParticleTest, MapsGlBlendFactors) {
    struct Case {
        int source;
        int destination;
        BlendMode expected;
    };
    const Case cases[] = {
        {770, 771, BlendMode::Alpha}, {770, 1, BlendMode::Additive},
        {1, 1, BlendMode::Additive},  {1, 771, BlendMode::PremultipliedAlpha},
        {774, 0, BlendMode::Alpha},  // unknown pairs fall back to alpha
    };
    for (const Case& k : cases) {
        // maxParticles is there only because a description without it is refused; the blend
        // factors are what is being tested.
        const auto c = ParticleConfig::parse(plistWith(
            "<key>maxParticles</key><integer>1</integer><key>blendFuncSource</key><integer>" +
            std::to_string(k.source) + "</integer><key>blendFuncDestination</key><integer>" +
            std::to_string(k.destination) + "</integer>"));
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(c->blend, k.expected) << k.source << "/" << k.destination;
    }
}

// Other tools write the same keys with other value types. Blanks around a number and a leading
// plus sign are accepted, and a boolean element sets a flag.
TEST_F(ParticleTest, ReadsNumbersWrittenAsStringsAndBooleans) {
    const auto c =
        ParticleConfig::parse(plistWith("<key>maxParticles</key><string> 12 </string>"
                                        "<key>particleLifespan</key><string>+1.5</string>"
                                        "<key>rotationIsDir</key><true/>"
                                        "<key>someArray</key><array><real>1</real></array>"
                                        "<key>speed</key><real>abc</real>"));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->maxParticles, 12);
    EXPECT_FLOAT_EQ(c->lifespan, 1.5f);
    EXPECT_TRUE(c->rotationIsDir);
    EXPECT_FLOAT_EQ(c->speed, 0);  // unreadable: the default stays
    // Exactly one line, for the unreadable speed. The array under an unknown key is passed over
    // without a message.
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("speed"), std::string::npos);
}

TEST_F(ParticleTest, MissingOrMalformedFilesGiveNullAndOneLogLine) {
    const char* files[] = {"no_such_file.plist", "bad_xml.plist", "wrong_root.plist",
                           "array_root.plist",   "no_max.plist",  "negative_max.plist",
                           "empty.plist"};
    for (const char* file : files) {
        // Cleared for each file, so that the count below belongs to that file alone. Each of them
        // is new to the cache, which SetUp() emptied, so its first failure does get logged.
        logLines.clear();
        EXPECT_EQ(ParticleSystem::create(kDir + file), nullptr) << file;
        EXPECT_EQ(logLines.size(), 1u) << file;
    }
    logLines.clear();
    EXPECT_EQ(ParticleSystem::create(""), nullptr);
    EXPECT_EQ(logLines.size(), 1u);
}

// An effect made on every elimination names its missing or broken file once, not every time.
TEST_F(ParticleTest, AFileThatCannotBeUsedIsLoggedOnceUntilTheCacheIsCleared) {
    for (const char* file : {"no_such_file.plist", "bad_xml.plist"}) {
        logLines.clear();
        // Three failures, one line: the later attempts still return null but stay quiet.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ParticleSystem::create(kDir + file), nullptr) << file;
        }
        EXPECT_EQ(logLines.size(), 1u) << file;
        ParticleConfig::clearCache();
        EXPECT_EQ(ParticleSystem::create(kDir + file), nullptr) << file;
        // The lines are not cleared in between, so 2 is the one from the loop plus one from the
        // first attempt after clearCache().
        EXPECT_EQ(logLines.size(), 2u) << file;
    }
}

TEST_F(ParticleTest, AbsurdParticleCountIsCapped) {
    auto system = ParticleSystem::create(kDir + "huge_max.plist");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTotalParticles(), ParticleConfig::kMaxParticlesCap);
    // Checked before the setters below run, so it speaks only of the line written when the file
    // was read.
    EXPECT_EQ(logLines.size(), 1u);
    // The setter keeps the same limits as the reader: 1 << 30 comes down to the cap, and a
    // negative count becomes 0 rather than reaching an array size.
    system->setTotalParticles(1 << 30);
    EXPECT_EQ(system->getTotalParticles(), ParticleConfig::kMaxParticlesCap);
    system->setTotalParticles(-3);
    EXPECT_EQ(system->getTotalParticles(), 0);
}

// A size no screen can show is capped when the file is read (one line per file), and particles
// never grow past the cap whatever the description made in code says.
TEST_F(ParticleTest, AbsurdParticleSizesAreCapped) {
    struct Case {
        const char* entries;
        // Log lines expected from reading the entries. The second case has several absurd values
        // and still expects 1, because the message is given per file and not per value.
        size_t lines;
    };
    const Case cases[] = {
        {"<key>startParticleSize</key><real>8</real>"
         "<key>finishParticleSize</key><real>1e30</real>",
         1},
        {"<key>startParticleSize</key><real>1e9</real>"
         "<key>startParticleSizeVariance</key><real>1e9</real>"
         "<key>finishParticleSizeVariance</key><real>1e38</real>",
         1},
        {"<key>startParticleSize</key><real>30</real>"
         "<key>finishParticleSize</key><real>60</real>",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        logLines.clear();
        const auto config = ParticleConfig::parse(
            plistWith(std::string("<key>maxParticles</key><integer>40</integer>"
                                  "<key>particleLifespan</key><real>1</real>") +
                      c.entries),
            "sizes.plist");
        ASSERT_TRUE(config.has_value());
        EXPECT_EQ(logLines.size(), c.lines);
        // A particle's size may be drawn up to base plus variance, so it is the sum that has to
        // stay within the cap. Two values that each fit could still exceed it together.
        EXPECT_LE(config->startSize + config->startSizeVariance, ParticleConfig::kMaxParticleSize);
        EXPECT_LE(config->finishSize + config->finishSizeVariance,
                  ParticleConfig::kMaxParticleSize);
        auto system = addToScene(ParticleSystem::createWithConfig(*config));
        // Close to the end of the 1 s life, where the oldest particles have almost reached their
        // finish size and an oversized one would show.
        advance(0.95);
        // An empty system would pass the loop below without checking anything.
        ASSERT_GT(system->getParticleCount(), 0);
        for (const auto& p : system->getParticles()) {
            EXPECT_LE(p.size, ParticleConfig::kMaxParticleSize);
        }
        // Takes the system out with cleanup, so that it does not go on running beside the one of
        // the next case.
        system->removeFromParent(true);
    }
    // A description made in code never goes through parse(), so here the limit has to be kept by
    // the system itself.
    ParticleConfig made = steadyConfig();
    made.maxParticles = 20;
    made.lifespan = 1;
    made.startSize = 1e20f;
    // With an infinite end the interpolated size can become infinite or not a number. EXPECT_LE
    // fails for both, since a comparison with NaN is false.
    made.finishSize = std::numeric_limits<float>::infinity();
    auto system = addToScene(ParticleSystem::createWithConfig(made));
    advance(0.5);
    ASSERT_GT(system->getParticleCount(), 0);
    for (const auto& p : system->getParticles()) {
        EXPECT_LE(p.size, ParticleConfig::kMaxParticleSize);
    }
}

// Particles that grow huge used to crash inside the renderer's geometry call.
class ParticleDrawTest : public testing_support::RenderFixture {};

TEST_F(ParticleDrawTest, HugeFinishSizeDrawsWithoutCrashing) {
    // Reading the 1e9 below writes a line about the capped size, which is of no interest here and
    // is swallowed.
    perch::setLogSink([](const std::string&) {});
    const auto config =
        ParticleConfig::parse(plistWith("<key>maxParticles</key><integer>50</integer>"
                                        "<key>particleLifespan</key><real>1</real>"
                                        "<key>startParticleSize</key><real>10</real>"
                                        "<key>finishParticleSize</key><real>1e9</real>"),
                              "grow.plist");
    ASSERT_TRUE(config.has_value());
    auto system = ParticleSystem::createWithConfig(*config);
    system->setPosition(320, 480);
    scene->addChild(system);
    // Six steps of 1/6 s make up one whole lifespan, so the drawn frames hold particles of all
    // ages, from size 10 up to nearly the capped finish size.
    for (int i = 0; i < 6; ++i) {
        advance(1.0 / 6);
        drawFrame();
    }
    EXPECT_GT(system->getParticleCount(), 0);
    perch::resetLogSink();
}

// --- textures ----------------------------------------------------------------------------

TEST_F(ParticleTest, FindsTextureBesideTheFile) {
    auto system = ParticleSystem::create(kDir + "gravity.plist");
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->getTexture(), nullptr);
    // The key is the full path of the picture, which shows where it was found and not merely that
    // a texture exists.
    EXPECT_EQ(system->getTexture()->key(), kDir + "spark.png");
    EXPECT_EQ(system->getTexture()->width(), 8);
}

TEST_F(ParticleTest, FindsTextureThroughSearchPaths) {
    auto& files = perch::FileUtils::instance();
    const auto savedPaths = files.getSearchPaths();
    files.setSearchPaths({BRAMBLE_TEST_DATA});
    auto system = ParticleSystem::create(kDir + "sub/search_path.plist");
    // Put back before the first assertion. A failing ASSERT leaves the function at once, and the
    // changed paths would then stay in the shared FileUtils for the tests that follow.
    files.setSearchPaths(savedPaths);
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getTexture()->key(), kDir + "spark.png");
    EXPECT_TRUE(logLines.empty());
}

TEST_F(ParticleTest, MissingTextureDrawsRoundDotAndLogsOnce) {
    auto first = ParticleSystem::create(kDir + "missing_texture.plist");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("no_such_texture.png"), std::string::npos);
    EXPECT_EQ(first->getTexture(), ParticleSystem::roundDotTexture());

    // A soft dot: opaque in the middle, clear in the corners.
    const perch::Texture& dot = *first->getTexture();
    ASSERT_EQ(dot.width(), 32);
    // Reads the fourth byte of a four-byte pixel. Rows are found through pitch because SDL may pad
    // them beyond width * 4 bytes.
    const auto alphaAt = [&dot](int x, int y) {
        const auto* row =
            static_cast<const uint8_t*>(dot.surface()->pixels) + y * dot.surface()->pitch;
        return row[x * 4 + 3];
    };
    EXPECT_GT(alphaAt(16, 16), 240);
    // (16, 16) is the middle of the 32 x 32 picture and (24, 16) lies halfway to its edge, so the
    // alpha has to fall off gradually and not in one step.
    EXPECT_GT(alphaAt(16, 16), alphaAt(24, 16));
    EXPECT_GT(alphaAt(24, 16), 0);
    EXPECT_EQ(alphaAt(0, 0), 0);

    // The same effect again, as play creates it many times: no new line.
    auto second = ParticleSystem::create(kDir + "missing_texture.plist");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(logLines.size(), 1u);
    EXPECT_EQ(second->getTexture(), first->getTexture());
}

// --- emission and lifetime ------------------------------------------------------------------

TEST_F(ParticleTest, EmitsMaxParticlesOverLifespanPerSecond) {
    ParticleConfig c = steadyConfig();
    c.maxParticles = 100;
    c.lifespan = 4;  // 25 a second
    auto system = addToScene(ParticleSystem::createWithConfig(c));
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 25.0f);
    advance(1.0);
    // One particle of slack, as the emission time is summed up from frame times and the 25th may
    // fall due a frame later.
    EXPECT_GE(system->getParticleCount(), 24);
    EXPECT_LE(system->getParticleCount(), 25);
    advance(1.0);
    // Nothing has died yet after 2 s of a 4 s life, so the count is simply what was emitted: 2 x
    // 25.
    EXPECT_GE(system->getParticleCount(), 49);
    EXPECT_LE(system->getParticleCount(), 50);
}

TEST_F(ParticleTest, NeverExceedsTotalParticles) {
    ParticleConfig c = steadyConfig();
    c.maxParticles = 10;
    // So long a life that no particle dies during the test. Any change in the count comes from
    // emission or from setTotalParticles().
    c.lifespan = 100;
    auto system = addToScene(ParticleSystem::createWithConfig(c));
    // The derived rate would be 10 / 100 = 0.1 a second. At 600 a second the limit of 10 is
    // reached at once and then pushed against for the rest of the second.
    system->setEmissionRate(600);
    advance(1.0);
    EXPECT_EQ(system->getParticleCount(), 10);
    system->setTotalParticles(4);
    // Lowering the limit drops the surplus immediately, without waiting for a frame.
    EXPECT_EQ(system->getParticleCount(), 4);
    frames(3);
    EXPECT_EQ(system->getParticleCount(), 4);
}

// Times follow from the file: emission ends at 0.25 s and a particle lives 0.5 s, give or take
// 0.1. The last one is therefore gone by 0.25 + 0.6 = 0.85 s.
TEST_F(ParticleTest, FiniteSystemRemovesItselfWhenItsLastParticleDies) {
    auto holder = perch::Node::create();
    scene->addChild(holder);
    auto system = ParticleSystem::create(kDir + "gravity.plist");
    ASSERT_NE(system, nullptr);
    system->setAutoRemoveOnFinish(true);
    holder->addChild(system, 10);
    // The local pointer keeps the system readable after it has left its parent. The weak one shows
    // later that nobody else still holds it.
    std::weak_ptr<ParticleSystem> watch = system;

    advance(0.1);
    EXPECT_TRUE(system->isActive());
    EXPECT_GT(system->getParticleCount(), 0);

    advance(0.2);  // past its 0.25 s of emission
    EXPECT_FALSE(system->isActive());
    // At 0.3 s in all, a particle born near the end of emission is about 0.05 s old and lives for
    // at least 0.4 s.
    EXPECT_GT(system->getParticleCount(), 0);  // the last ones still fly
    EXPECT_EQ(system->getParent(), holder.get());

    advance(1.0);  // longer than the longest life
    EXPECT_TRUE(system->isFinished());
    EXPECT_EQ(system->getParent(), nullptr);
    EXPECT_EQ(holder->getChildrenCount(), 0u);
    EXPECT_FALSE(system->isRunning());
    EXPECT_FALSE(system->hasScheduledWork());  // removed with cleanup

    // Drops the last owner. Had the scheduler or the former parent kept a share, the weak pointer
    // would not expire.
    system.reset();
    EXPECT_TRUE(watch.expired());
    frames(2);  // the scheduler drops it quietly
}

TEST_F(ParticleTest, FinishedSystemStaysWithoutAutoRemove) {
    auto system = ParticleSystem::create(kDir + "gravity.plist");
    ASSERT_NE(system, nullptr);
    scene->addChild(system);
    // Well past the 0.85 s after which the effect is over. Without auto-remove it is finished but
    // keeps its place in the scene.
    advance(1.5);
    EXPECT_TRUE(system->isFinished());
    EXPECT_EQ(system->getParent(), scene.get());

    system->resetSystem();
    advance(0.1);
    EXPECT_TRUE(system->isActive());
    EXPECT_GT(system->getParticleCount(), 0);
}

TEST_F(ParticleTest, ForeverSystemKeepsGoing) {
    auto system = ParticleSystem::create(kDir + "radial.plist");
    ASSERT_NE(system, nullptr);
    // Switched on to show that it does nothing while the effect is endless, and takes effect only
    // after stopSystem().
    system->setAutoRemoveOnFinish(true);
    addToScene(system);
    advance(10.0);
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getParent(), scene.get());
    // Twenty a second living two seconds each: a full system.
    EXPECT_GE(system->getParticleCount(), 38);
    EXPECT_LE(system->getParticleCount(), 40);

    // Stopping it lets the last particles play out, then it goes.
    system->stopSystem();
    // Particles live 2 s, so the youngest still have about half their life left after this second.
    // The 1.1 s that follow bring the total to 2.1 s and past the end of all of them.
    advance(1.0);
    EXPECT_GT(system->getParticleCount(), 0);
    EXPECT_EQ(system->getParent(), scene.get());
    advance(1.1);
    EXPECT_EQ(system->getParent(), nullptr);
}

TEST_F(ParticleTest, AdvancesOnlyInTheRunningSceneAndStopsOnCleanup) {
    ParticleConfig c = steadyConfig();
    // Room to spare: at 60 a second the limit is never reached and no particle of 10 s life dies,
    // so the count shows exactly how long the system has been running.
    c.maxParticles = 1000;
    auto system = ParticleSystem::createWithConfig(c);
    system->setEmissionRate(60);
    advance(0.5);
    EXPECT_EQ(system->getParticleCount(), 0);  // not in any scene

    auto detached = perch::Node::create();
    detached->addChild(system);
    advance(0.5);
    EXPECT_EQ(system->getParticleCount(), 0);  // in a tree that is not shown

    // Passing false skips the cleanup, so the system's scheduled update survives the move and
    // starts to run in the shown scene.
    detached->removeChild(system.get(), false);
    scene->addChild(system);
    advance(0.5);
    const int running = system->getParticleCount();
    // Half a second at 60 a second is 30 particles, less one for rounding.
    EXPECT_GE(running, 29);

    // This time with cleanup, which takes the scheduled update away. Adding the system to the
    // scene again does not bring it back; resetSystem() below does.
    system->removeFromParent(true);
    scene->addChild(system);
    advance(0.5);
    EXPECT_EQ(system->getParticleCount(), running);  // cleaned up: frozen

    system->resetSystem();
    advance(0.5);
    EXPECT_GE(system->getParticleCount(), 29);
}

TEST_F(ParticleTest, SeveralSystemsRemovingThemselvesInOneFrame) {
    std::vector<std::weak_ptr<ParticleSystem>> watches;
    for (int i = 0; i < 5; ++i) {
        auto system = ParticleSystem::create(kDir + "gravity.plist");
        ASSERT_NE(system, nullptr);
        system->setAutoRemoveOnFinish(true);
        scene->addChild(system);
        // Only weak pointers are kept. Once the loop's own pointer has gone, the scene is the sole
        // owner, so leaving it must free the system.
        watches.push_back(system);
    }
    // The systems take themselves out of the scene's children while that scene is being advanced,
    // possibly several in one frame. None may be skipped or visited after it has gone.
    advance(1.5);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    for (const auto& w : watches) {
        EXPECT_TRUE(w.expired());
    }
}

// --- motion --------------------------------------------------------------------------------

TEST_F(ParticleTest, GravityPullsParticlesInTheSystemsSpace) {
    ParticleConfig c = steadyConfig();
    c.gravity = {0, -100};
    auto system = addToScene(ParticleSystem::createWithConfig(c));
    // Particle positions are relative to the system, so this place must not show up in them: the
    // first one sits at (0, 0), not at (300, 400).
    system->setPosition(300, 400);
    // Two particles fall due in each 1/60 s frame, so the first frame is certain to emit. The
    // limit of one in steadyConfig() holds back the others.
    system->setEmissionRate(120);
    frames(1);
    ASSERT_EQ(system->getParticleCount(), 1);
    EXPECT_EQ(system->getParticles()[0].position, perch::Vec2(0, 0));
    // Sixty frames are one second. A newborn particle is not moved in the frame that makes it,
    // which is why the extra frame above does not count.
    frames(60);
    const perch::Vec2 p = system->getParticles()[0].position;
    EXPECT_FLOAT_EQ(p.x, 0);
    // The tolerance leaves room for moving step by step: over 60 frames the sum gives 50.8 if the
    // speed is raised before each move and 49.2 if after.
    EXPECT_NEAR(p.y, -50, 2);  // half g t^2 after one second
}

TEST_F(ParticleTest, RadialParticlesCircleInwards) {
    ParticleConfig c = steadyConfig();
    c.emitterType = EmitterType::Radial;
    c.lifespan = 1;
    c.maxRadius = 100;
    c.minRadius = 10;
    c.rotatePerSecond = 90;
    auto system = addToScene(ParticleSystem::createWithConfig(c));
    system->setEmissionRate(120);
    frames(1);
    ASSERT_EQ(system->getParticleCount(), 1);
    // A particle starts on the outer radius at angle 0, hence at (100, 0).
    EXPECT_NEAR(system->getParticles()[0].position.x, 100, 1e-3);
    EXPECT_NEAR(system->getParticles()[0].position.y, 0, 1e-3);
    frames(30);
    const perch::Vec2 p = system->getParticles()[0].position;
    // Half the life has passed, so the radius is halfway from 100 to 10, that is 55, and the angle
    // is 90 degrees a second x 0.5 s = 45.
    EXPECT_NEAR(p.length(), 55, 0.5);
    EXPECT_NEAR(std::atan2(p.y, p.x) * 180 / std::numbers::pi, 45, 1);
}

TEST_F(ParticleTest, ColourSizeAndRotationFollowTheLife) {
    ParticleConfig c = steadyConfig();
    c.lifespan = 1;
    c.startColor = {1, 0, 0, 1};
    c.finishColor = {0, 0, 1, 0};
    c.startSize = 10;
    c.finishSize = 30;
    c.rotationStart = 0;
    c.rotationEnd = 90;
    auto system = addToScene(ParticleSystem::createWithConfig(c));
    system->setEmissionRate(120);
    frames(1);
    frames(30);
    ASSERT_EQ(system->getParticleCount(), 1);
    // A reference into the system's own storage, used only until the next frames() call. The fresh
    // particle is fetched anew below.
    const auto& p = system->getParticles()[0];
    EXPECT_NEAR(p.color.r, 0.5, 0.02);
    EXPECT_NEAR(p.color.b, 0.5, 0.02);
    EXPECT_NEAR(p.color.a, 0.5, 0.02);
    // Halfway through the life every value is halfway too: size 10 + 20 x 0.5 = 20, rotation 45,
    // and each changing colour channel 0.5.
    EXPECT_NEAR(p.size, 20, 0.3);
    EXPECT_NEAR(p.rotation, 45, 1);
    frames(31);
    EXPECT_EQ(system->getParticleCount(), 1);  // a fresh one replaced it
    // The replacement is a frame or two old and grows by 20 / 60 = 0.33 a frame, which the
    // tolerance of 1 allows for.
    EXPECT_NEAR(system->getParticles()[0].size, 10, 1);
}

// --- randomness ------------------------------------------------------------------------------

TEST_F(ParticleTest, RunningEffectsLeaveRandSequenceAlone) {
    std::srand(4242);
    std::vector<int> expected;
    for (int i = 0; i < 8; ++i) {
        expected.push_back(std::rand());
    }

    // The same seed again: if the effects took even one number from std::rand(), the sequence read
    // afterwards would be shifted.
    std::srand(4242);
    auto a = addToScene(ParticleSystem::create(kDir + "gravity.plist"));
    auto b = addToScene(ParticleSystem::create(kDir + "radial.plist"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    CountingRenderer renderer;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        // Updating and drawing are both included, as either could reach for a random number.
        scene->visit(renderer, perch::DrawState{});
    }
    // Makes sure that something ran. Only the endless effect can be asked, since the other's
    // particles are gone after 0.85 s.
    ASSERT_GT(b->getParticleCount(), 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(std::rand(), expected[static_cast<size_t>(i)]) << i;
    }
}

TEST_F(ParticleTest, SameSeedSameEffect) {
    auto run = [this]() {
        // Seeded inside the lambda, so that each run starts from the same state, however many
        // numbers the run before it used.
        perch::effectsRandom().seed(99);
        auto system = ParticleSystem::create(kDir + "gravity.plist");
        scene->addChild(system);
        // 0.2 s, still within the 0.25 s of emission and before the first particle can die.
        frames(12);
        std::vector<perch::Vec2> positions;
        for (const auto& p : system->getParticles()) {
            positions.push_back(p.position);
        }
        // A system left in the scene would draw from the same generator during the second run and
        // change its numbers.
        system->removeFromParent();
        return positions;
    };
    const auto first = run();
    const auto second = run();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

// --- drawing ---------------------------------------------------------------------------------

TEST_F(ParticleTest, DrawsAllParticlesInOneBatchWithCascadedLook) {
    ParticleConfig c = steadyConfig();
    c.maxParticles = 5;
    c.blend = BlendMode::Additive;
    auto holder = perch::Node::create();
    // Opacity and colour are set on the parent and not on the system, so they reach the vertices
    // only if the look cascades.
    holder->setOpacity(128);
    holder->setColor({255, 128, 0});
    scene->addChild(holder);
    auto system = ParticleSystem::createWithConfig(c);
    system->setPosition(100, 200);
    // Ten particles fall due in one frame, of which the limit of 5 lets five through.
    system->setEmissionRate(600);
    holder->addChild(system);

    CountingRenderer renderer;
    scene->visit(renderer, perch::DrawState{});
    EXPECT_EQ(renderer.calls, 0);  // nothing to draw yet

    frames(1);
    ASSERT_EQ(system->getParticleCount(), 5);
    scene->visit(renderer, perch::DrawState{});
    EXPECT_EQ(renderer.calls, 1);
    // Four corners for each of the 5 particles; the two triangles of each quad add 6 indices, 30
    // in all.
    EXPECT_EQ(renderer.vertices.size(), 20u);
    EXPECT_EQ(renderer.indices.size(), 30u);
    EXPECT_EQ(renderer.blend, BlendMode::Additive);
    // The description names no texture, so the round dot is drawn.
    EXPECT_EQ(renderer.lastTexture, ParticleSystem::roundDotTexture().get());
    for (int index : renderer.indices) {
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 20);
    }
    EXPECT_EQ(renderer.indices[6], 4);  // the second quad starts at its own vertices
    const perch::Vertex& v0 = renderer.vertices[0];
    // A white, opaque particle takes on exactly the parent's tint and opacity.
    EXPECT_EQ(v0.color, (perch::Color4B{255, 128, 0, 128}));
    // Top-left corner first, as every quad: SDL's software renderer then copies an unturned
    // particle as a rectangle.
    EXPECT_NEAR(v0.position.x, 95, 1e-3);
    EXPECT_NEAR(v0.position.y, 205, 1e-3);
    // Vertex 2 is the corner diagonally opposite. With size 10 the quad reaches 5 to each side of
    // (100, 200), from (95, 205) to (105, 195).
    EXPECT_NEAR(renderer.vertices[2].position.x, 105, 1e-3);
    EXPECT_NEAR(renderer.vertices[2].position.y, 195, 1e-3);
}

TEST_F(ParticleTest, PremultipliedBlendScalesColourByAlpha) {
    ParticleConfig c = steadyConfig();
    c.blend = BlendMode::PremultipliedAlpha;
    c.startColor = {1, 1, 1, 0.5f};
    // Start and finish agree, so the alpha is 0.5 whatever the age of the particle when it is
    // drawn.
    c.finishColor = c.startColor;
    auto system = addToScene(ParticleSystem::createWithConfig(c));
    system->setEmissionRate(120);
    frames(1);
    CountingRenderer renderer;
    scene->visit(renderer, perch::DrawState{});
    ASSERT_EQ(renderer.calls, 1);
    EXPECT_EQ(renderer.blend, BlendMode::PremultipliedAlpha);
    // The colour channels are multiplied by the alpha: 1 x 0.5 x 255 = 127.5, rounded to 128, the
    // same number as the alpha itself.
    EXPECT_EQ(renderer.vertices[0].color, (perch::Color4B{128, 128, 128, 128}));
}

}  // namespace
