#pragma once

// The play screen with the navigation menu beside it on a plain running scene: the menu's
// fixture (shipped content, a settings file of its own, silent audio with the sound on, a fixed
// wall clock), a fixed random sequence, and helpers that set the board from a picture and touch
// tiles and the energy button through the real dispatch.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/TzTmxMap.h"
#include "board/TzTmxTile.h"
#include "config/ConfigDataCenter.h"
#include "config/ItemList.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/LoadingBar.h"
#include "menu/NavMenuForm.h"
#include "play/PlayForm.h"
#include "tests/game/NavMenuFixture.h"

namespace loop_test {

inline constexpr int kW = 7;
inline constexpr int kH = 9;
inline const std::vector<std::string> kBlank(kH, ".......");

// The play screen with its sounds written down, its menu given by the test, and the barrier
// records of a catalogue of the test's own when one is set.
class LoopPlayForm : public PlayForm {
public:
    std::vector<int> sounds;
    NavMenuForm* menu = nullptr;
    std::shared_ptr<ItemList> items;
    bool useOwnItems = false;
    int gameOvers = 0;
    int diamondTicks = 0;
    int barrierAttempts = 0;

    void onBarrierAttempt() override { ++barrierAttempts; }

    void updateGameDiamond(float dt) override {
        ++diamondTicks;
        PlayForm::updateGameDiamond(dt);
    }
    void showGameOver() override {
        ++gameOvers;
        PlayForm::showGameOver();
    }
    using PlayForm::placeBarrier;
    using PlayForm::placeBird;

protected:
    void playSound(RES_SOUND_ID id) override { sounds.push_back(id); }
    NavMenuForm* navMenu() const override { return menu; }
    const Barrier* barrierRecord(int score) const override {
        if (!useOwnItems) {
            return PlayForm::barrierRecord(score);
        }
        return items ? items->getBarrierByScore(score) : nullptr;
    }
};

class LoopFixture : public nav_test::NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        std::srand(11);
    }
    void TearDown() override {
        play.reset();
        menu.reset();
        // The game's own records are read again by whoever asks next.
        ConfigDataCenter::getInstance()->purgeBarrier();
        NavFixture::TearDown();
    }

    // The menu over the play screen, as the game scene holds them.
    LoopPlayForm& open() {
        menu = NavMenuForm::create();
        EXPECT_NE(menu, nullptr);
        menu->setPreScenseType(SCENE_GAME);
        scene->addChild(menu, 10);
        menu->showGameMenu();
        play = std::make_shared<LoopPlayForm>();
        play->menu = menu.get();
        EXPECT_TRUE(play->init());
        scene->addChild(play, 1);
        EXPECT_NE(play->getMap(), nullptr);
        return *play;
    }

    // Barrier records of the test's own, written as Barrier.json is.
    void useBarrierRecords(const std::string& json) {
        {
            std::ofstream out(configDir() + "/Barrier.json");
            out << json;
        }
        auto& files = perch::FileUtils::instance();
        const auto paths = files.getSearchPaths();
        files.setSearchPaths({recordsDir.path(), forms_test::kRes});
        ConfigDataCenter::getInstance()->purgeBarrier();
        play->items = ItemList::create();
        play->useOwnItems = true;
        ConfigDataCenter::getInstance()->purgeBarrier();
        files.setSearchPaths(paths);
    }

    TzTmxTile* tile(int x, int y) const { return play->getMap()->getTmxTileByDirect({x, y}); }

    // The board from a picture, top row first: '.' blank, '1' to '3' a colour.
    void paint(const std::vector<std::string>& rows) {
        ASSERT_EQ(rows.size(), static_cast<size_t>(kH));
        for (int r = 0; r < kH; ++r) {
            const std::string& row = rows[static_cast<size_t>(r)];
            ASSERT_EQ(row.size(), static_cast<size_t>(kW)) << row;
            for (int x = 0; x < kW; ++x) {
                const char c = row[static_cast<size_t>(x)];
                play->setTileColor(tile(x, kH - 1 - r), c >= '1' && c <= '3'
                                                            ? static_cast<ETileColorType>(c - '0')
                                                            : ETileColorType_BLANK);
            }
        }
    }

    void putBird(int x, int y) { play->placeBird(tile(x, y)); }

    void touch(perch::TouchPhase phase, const perch::Node* node) {
        stage().events().dispatchTouch(phase, 1, worldCentre(node));
    }
    void tapTile(int x, int y) {
        touch(perch::TouchPhase::Began, tile(x, y));
        touch(perch::TouchPhase::Ended, tile(x, y));
    }
    // A move carrying the colour.
    void move(int x, int y, ETileColorType color) {
        play->setCurrentColor(color);
        tapTile(x, y);
    }

    perch::Widget* energyButton() const { return widget(play->getRootWidget(), "Btn_Engry"); }
    perch::LoadingBar* energyBar() const {
        return dynamic_cast<perch::LoadingBar*>(widget(play->getRootWidget(), "LoadingBar_Engry"));
    }
    perch::Widget* energyMarker() const { return widget(play->getRootWidget(), "Panel_loadflag"); }
    // Finger down on the energy button, `seconds` of play, finger up.
    void holdEnergy(double seconds) {
        touch(perch::TouchPhase::Began, energyButton());
        advance(seconds);
        touch(perch::TouchPhase::Ended, energyButton());
    }

    bool trackShown(const TzTmxTile* t) const {
        return play->getMap()->getTrackByTag(t->getTileTag())->isVisible();
    }

    std::shared_ptr<NavMenuForm> menu;
    std::shared_ptr<LoopPlayForm> play;

private:
    std::string configDir() {
        const std::string d = recordsDir.file("config");
        std::filesystem::create_directories(d);
        return d;
    }
    testing_support::TempDir recordsDir;
};

}  // namespace loop_test
