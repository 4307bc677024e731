#pragma once

// Scene-level tests of the menu and the scene flow: the form fixture (stage, settings file of its
// own, silent audio, English, log capture) on the shipped content alone, a fixed wall clock, and
// the sound switched on.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "automation/AutomationState.h"
#include "engine/core/Node.h"
#include "engine/platform/WallClock.h"
#include "engine/render/Texture.h"
#include "engine/text/FontCache.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/Widget.h"
#include "menu/NavMenuForm.h"
#include "save/SaveManage.h"
#include "sound/SoundManage.h"
#include "tests/game/FormFixture.h"
#include "util/GTools.h"

namespace nav_test {

inline constexpr int64_t kNow = 1'800'000'000;

// The menu's button panels, in the order the tests list them.
inline const std::vector<std::string> kMenuPanels = {"Panel_Set",  "Panel_Pause",   "Panel_Back",
                                                     "Panel_Sign", "Panel_Gift",    "Panel_Shop",
                                                     "Panel_Help", "Panel_MoreGame"};

class NavFixture : public forms_test::FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        useSearchPaths({forms_test::kRes});
        perch::WallClock::setFixed(kNow);
        // The sound switch may have been saved off by an earlier test in this process.
        SoundManage::getInstance()->setSoundOn(true);
        SoundManage::getInstance()->stopMusic();
        audio->clearCalls();
        AutomationState::get().effects.clear();
        AutomationState::get().music.reset();
    }
    void TearDown() override {
        FormFixture::TearDown();
        perch::WallClock::reset();
        perch::TextureCache::instance().clear();
        perch::FontCache::instance().clear();
    }

    static SaveManage& save() { return *SaveManage::getInstance(); }
    static int balance() { return save().getIntSave(SAVE_ID_INT_DIAMOND, 0); }

    static perch::Widget* widget(perch::Node* root, const std::string& name) {
        return GTools::getInstance()->getWidget(root, name);
    }
    static std::string text(perch::Node* root, const std::string& name) {
        perch::Widget* w = widget(root, name);
        if (auto* atlas = dynamic_cast<perch::TextAtlas*>(w)) {
            return atlas->getString();
        }
        if (auto* t = dynamic_cast<perch::Text*>(w)) {
            return t->getString();
        }
        return "<no text " + name + ">";
    }

    // The menu's button panels that are visible, in kMenuPanels order.
    static std::vector<std::string> shownPanels(const NavMenuForm& menu) {
        std::vector<std::string> shown;
        for (const auto& name : kMenuPanels) {
            perch::Widget* w = widget(menu.getContentPanel(), name);
            if (w != nullptr && w->isVisible()) {
                shown.push_back(name);
            }
        }
        return shown;
    }

    // Effects the sound manager played since the last call.
    static std::vector<int> takeEffects() {
        auto effects = AutomationState::get().effects;
        AutomationState::get().effects.clear();
        return effects;
    }
};

}  // namespace nav_test
