// SDL's app events through the real event pump, as a phone's activity sends them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/SilentAudio.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/Texture.h"
#include "engine/runtime/AppLifecycle.h"
#include "engine/runtime/SdlEventPump.h"
#include "support/SettingsFixture.h"
#include "support/StageFixture.h"

namespace {

using Op = perch::AudioCall::Op;

// Routes SDL app events through a real pump to the shared stage. A silent audio engine takes the
// installed one's place for the length of a test, so the pause and resume calls can be counted.
class LifecyclePump : public testing_support::ShippedContentFixture {
protected:
    void SetUp() override {
        ShippedContentFixture::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        auto silent = std::make_unique<perch::SilentAudio>(false);
        // The raw pointer is taken before the move, because installAudio then owns the engine. It
        // is good until TearDown puts the previous engine back.
        audio = silent.get();
        previousAudio_ = perch::installAudio(std::move(silent));
        pump.onBackground = [this] { stage().stopAnimation(); };
        pump.onForeground = [this] { stage().startAnimation(); };
    }
    void TearDown() override {
        // AppLifecycle is one instance for the process, so a test that ended in the background
        // must not leave the next one there. The event goes first, while the pump, the silent
        // engine and SDL's event queue are still up.
        send({SDL_APP_DIDENTERFOREGROUND});
        perch::installAudio(std::move(previousAudio_));
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        ShippedContentFixture::TearDown();
    }
    // Queues the events and pumps once; what the pump answered.
    bool send(const std::vector<Uint32>& types) {
        for (Uint32 type : types) {
            SDL_Event e{};
            e.type = type;
            SDL_PushEvent(&e);
        }
        return pump.pump();
    }
    int count(Op op) const {
        int n = 0;
        for (const auto& c : audio->calls()) {
            n += c.op == op ? 1 : 0;
        }
        return n;
    }

    perch::SdlEventPump pump;
    perch::SilentAudio* audio = nullptr;

private:
    std::unique_ptr<perch::AudioEngine> previousAudio_;
};

TEST_F(LifecyclePump, TheBackgroundPausesSoundAndFramesOnceAndTheForegroundResumesThem) {
    auto& life = perch::AppLifecycle::instance();
    audio->setMuted(false);
    EXPECT_TRUE(send({SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERBACKGROUND}));
    EXPECT_FALSE(life.isForeground());
    EXPECT_FALSE(stage().isAnimating());
    EXPECT_EQ(count(Op::PauseAll), 1) << "the second event of the pair changes nothing";
    // The times are compared exactly: with the animation stopped, a whole second of advance() must
    // add nothing at all.
    const double t = stage().getTime();
    advance(1.0);
    EXPECT_EQ(stage().getTime(), t);

    EXPECT_TRUE(send({SDL_APP_WILLENTERFOREGROUND, SDL_APP_DIDENTERFOREGROUND}));
    EXPECT_TRUE(life.isForeground());
    EXPECT_TRUE(stage().isAnimating());
    EXPECT_EQ(count(Op::ResumeAll), 1);
    EXPECT_FALSE(audio->isMuted()) << "the player's sound setting is not the background's";
    advance(0.5);
    EXPECT_GT(stage().getTime(), t);
}

TEST_F(LifecyclePump, LowMemoryLetsGoOfWhatNothingHolds) {
    auto& cache = perch::TextureCache::instance();
    const auto held = cache.get("imgs/common/ui_common_2.png");
    ASSERT_NE(held, nullptr);
    // The shared pointer from get() is gone at the end of this statement, leaving the cache as the
    // holder. The check below shows that the cache does hold it, so its later expiry comes from
    // the low-memory event.
    std::weak_ptr<perch::Texture> unused = cache.get("imgs/layouts/home_sky.png");
    ASSERT_FALSE(unused.expired());
    EXPECT_TRUE(send({SDL_APP_LOWMEMORY}));
    EXPECT_TRUE(unused.expired());
    EXPECT_EQ(cache.get("imgs/common/ui_common_2.png"), held);
    EXPECT_NE(cache.get("imgs/layouts/home_sky.png"), nullptr) << "loaded again on demand";
}

TEST_F(LifecyclePump, TerminatingClosesTheStoreAndEndsThePump) {
    testing_support::TempDir dir;
    auto& store = perch::SettingsStore::instance();
    ASSERT_TRUE(store.open(dir.file("settings.db")));
    store.setInt("kept", 7);
    EXPECT_FALSE(send({SDL_APP_TERMINATING}));
    EXPECT_FALSE(store.isPersistent());
    // Opening the same file again proves that the value reached the disk before the store closed;
    // the fallback of 0 could not pass for 7.
    ASSERT_TRUE(store.open(dir.file("settings.db")));
    EXPECT_EQ(store.getInt("kept", 0), 7);
    store.close();
}

}  // namespace
