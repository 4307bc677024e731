#pragma once

// A running stage for form tests: a settings file of its own, a silent audio engine that
// records every call, resources from the form fixtures then the shipped content, log capture,
// and the desktop stand-in for the platform with a video ready.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation/AutomationState.h"
#include "engine/audio/SilentAudio.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Language.h"
#include "engine/platform/SettingsStore.h"
#include "engine/ui/Widget.h"
#include "forms/Form.h"
#include "platform/DesktopBridge.h"
#include "platform/SupSDK.h"
#include "support/SettingsFixture.h"
#include "support/StageFixture.h"

namespace forms_test {

inline const std::string kFormData = std::string(BRAMBLE_TEST_DATA) + "/forms";
inline const std::string kTestData = BRAMBLE_TEST_DATA;
inline const std::string kRes = std::string(BRAMBLE_SOURCE_DIR) + "/res";

// A form that counts what the base hands it.
class TestForm : public Form {
public:
    explicit TestForm(WINDOW_ID id) : Form(id) {}
    static std::shared_ptr<TestForm> create(WINDOW_ID id) {
        return initialised(std::make_shared<TestForm>(id));
    }
    void finishVideoWatch(const std::string& key) override { rewarded.push_back(key); }
    void refresh(perch::Object* sender) override {
        ++refreshes;
        refreshSenders.push_back(sender);
    }
    void onPressed() { ++pressed; }

    std::vector<std::string> rewarded;
    std::vector<perch::Object*> refreshSenders;
    int refreshes = 0;
    int pressed = 0;
};

class FormFixture : public testing_support::StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        perch::setLogSink([this](const std::string& line) { logs.push_back(line); });
        perch::SettingsStore::instance().close();
        perch::SettingsStore::instance().open(dir.file("settings.db"));
        savedPaths_ = perch::FileUtils::instance().getSearchPaths();
        useSearchPaths({kFormData, kTestData, kRes});
        auto silent = std::make_unique<perch::SilentAudio>(false);
        audio = silent.get();
        previousAudio_ = perch::installAudio(std::move(silent));
        perch::setLanguageOverride(perch::LanguageType::English);
        SupSDK::getInstance()->desktop().setVideoReady(true);
        AutomationState::get().effects.clear();
        AutomationState::get().music.reset();
    }

    void TearDown() override {
        scene.reset();
        perch::Stage::current().reset();
        perch::installAudio(std::move(previousAudio_));
        perch::FileUtils::instance().setSearchPaths(savedPaths_);
        perch::clearLanguageOverride();
        SupSDK::getInstance()->desktop().setVideoReady(true);
        AutomationState::get().effects.clear();
        AutomationState::get().music.reset();
        perch::SettingsStore::instance().close();
        perch::resetLogSink();
        StageFixture::TearDown();
    }

    void useSearchPaths(const std::vector<std::string>& paths) {
        perch::FileUtils::instance().setSearchPaths(paths);
    }

    // A form of that id added to `parent` (the scene when null) at the z-order.
    std::shared_ptr<TestForm> addForm(WINDOW_ID id, perch::Node* parent = nullptr, int z = 0) {
        auto form = TestForm::create(id);
        EXPECT_NE(form, nullptr);
        (parent != nullptr ? parent : scene.get())->addChild(form, z);
        return form;
    }

    // A press and release of the key, delivered at once through the dispatcher.
    void pressKey(int code) {
        stage().events().dispatchKey(true, code);
        stage().events().dispatchKey(false, code);
    }

    static perch::Vec2 worldCentre(const perch::Node* node) {
        const perch::Size& s = node->getContentSize();
        return node->convertToWorldSpace(perch::Vec2(s.width * 0.5f, s.height * 0.5f));
    }
    // A finger down and up at the node's centre, through the real touch dispatch.
    void tap(const perch::Node* node) { tapAt(worldCentre(node)); }
    void tapAt(perch::Vec2 p) {
        stage().events().dispatchTouch(perch::TouchPhase::Began, 0, p);
        stage().events().dispatchTouch(perch::TouchPhase::Ended, 0, p);
    }

    int logCount(const std::string& line) const {
        return static_cast<int>(std::count(logs.begin(), logs.end(), line));
    }
    // The lines that begin with the prefix, in order.
    std::vector<std::string> logsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : logs) {
            if (l.rfind(prefix, 0) == 0) {
                out.push_back(l);
            }
        }
        return out;
    }

    testing_support::TempDir dir;
    std::vector<std::string> logs;
    perch::SilentAudio* audio = nullptr;

private:
    std::vector<std::string> savedPaths_;
    std::unique_ptr<perch::AudioEngine> previousAudio_;
};

}  // namespace forms_test
