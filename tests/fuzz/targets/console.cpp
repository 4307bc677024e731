// Lines for the automation console (`--script`) as a script or a hostile pipe may hold them,
// run against the real game from its home screen with every command a headless run has.
#include <sstream>
#include <string>

#include "app/HomeForm.h"
#include "automation/Console.h"
#include "automation/GameAutomation.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/WallClock.h"
#include "forms/KeyTouch.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"

namespace {

// Frames tick the stage for the first kBudget of them only: a `wait 36000` must not take an hour
// per input. Later frames pass as no time at all, so every command still runs to its end.
class BudgetHost : public ConsoleHost {
public:
    static constexpr int kBudget = 600;

    void frame() override {
        if (frames_++ < kBudget) {
            perch::Stage::current().tick(1.0f / 60.0f);
        }
    }
    bool capture(const std::string&, std::string& why) override {
        why = "no pictures while fuzzing";
        return false;
    }

private:
    int frames_ = 0;
};

// The same start for every input: a fresh settings file, a fixed clock, the home screen.
void freshGame() {
    perch::Stage::current().reset();
    KeyTouch::forget();
    fuzzing::ensureEngine();
    const std::string dir = fuzzing::freshFolder("console");
    perch::SettingsStore::instance().open(dir + "/settings.db");
    perch::FileUtils::instance().setSearchPaths({fuzzing::sourceDir() + "/res"});
    perch::WallClock::reset();
    perch::WallClock::setFixed(1'900'000'000);
    if (auto home = HomeForm::scene()) {
        perch::Stage::current().replaceScene(home);
        perch::Stage::current().tick(1.0f / 60.0f);
    }
}

}  // namespace

BRAMBLE_FUZZ_TARGET(console) {
    freshGame();
    BudgetHost host;
    std::ostringstream out;
    {
        Console console(host, out);
        registerGameAutomation(console, host);
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        console.run(in);
    }
    // Nothing of this input's game is left for the next one.
    perch::Stage::current().reset();
    KeyTouch::forget();
    perch::SettingsStore::instance().close();
    perch::WallClock::reset();
}
