// The play screen's energy button, the step-back along the footprints and the energy bar.
#include <algorithm>
#include <cmath>

#include "board/TzTmxMap.h"
#include "board/TzTmxTile.h"
#include "engine/actions/Actions.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "play/PlayForm.h"

void PlayForm::setEnergyBar() {
    if (auto* bar = dynamic_cast<perch::LoadingBar*>(energyBarWidget_)) {
        bar->setPercent(static_cast<float>(state_.energy) / static_cast<float>(kMaxEnergy) *
                        100.0f);
    }
    showEnergyButton();
}

const char* PlayForm::energyLookNow() const {
    if (isHolding && !state_.ended) {
        return "back";
    }
    // What a hold would do now: nothing without energy or a footprint to walk back to.
    return state_.energy < 1 || state_.steps.empty() || state_.ended ? "empty" : "ready";
}

void PlayForm::showEnergyButton() {
    auto* button = dynamic_cast<perch::Button*>(energyButton_);
    if (button == nullptr) {
        return;
    }
    const std::string look = energyLookNow();
    if (look == shownEnergyLook_) {
        return;
    }
    shownEnergyLook_ = look;
    button->loadTextureNormal(look == "empty"  ? kEnergyEmptyImage
                              : look == "back" ? kEnergyBackImage
                                               : kEnergyReadyImage);
    if (energyGlow_ == nullptr) {
        // A warm glow behind the button breathes while a hold would step back.
        auto glow = perch::ImageView::create();
        glow->loadTexture(kEnergyGlowImage);
        glow->ignoreContentAdaptWithSize(true);
        glow->setPosition(
            {button->getContentSize().width * 0.5f, button->getContentSize().height * 0.5f});
        glow->setScale(0.42f);
        button->addChild(glow, -1);
        glow->runAction(perch::RepeatForever::create(perch::Sequence::create({
            perch::FadeTo::create(0.8f, 255),
            perch::FadeTo::create(0.8f, 90),
        })));
        energyGlow_ = glow.get();
    }
    energyGlow_->setVisible(look != "empty");
}

float PlayForm::barWidth() const {
    return energyBarWidget_ != nullptr ? energyBarWidget_->getContentSize().width : 0.0f;
}

void PlayForm::setPreTileColor() {
    if (state_.isCell(state_.bird)) {
        state_.colors[static_cast<size_t>(state_.bird)] = state_.color;
    }
    if (TzTmxTile* tile = getBirdTile()) {
        tile->setColorType(state_.color, 0);
    }
}

void PlayForm::onTouchEngryCallBack(perch::Widget* sender, perch::TouchEventType type) {
    // An ended game waits for its dialog: stepping back under it, or a landing a release still
    // owed, would land a second time. A release only lets go.
    if (state_.ended) {
        if (type == perch::TouchEventType::Ended || type == perch::TouchEventType::Canceled) {
            isHolding = false;
            stopStepTimer();
            showEnergyButton();
        }
        return;
    }
    if (state_.energy < 1 || state_.steps.empty()) {
        return;
    }
    switch (type) {
        case perch::TouchEventType::Began:
            ButtonAction(sender);
            isHolding = true;
            showEnergyButton();
            schedule([this](float dt) { updateTime(dt); }, kStepInterval, kStepTimer);
            freshLoadBar();
            break;
        case perch::TouchEventType::Moved:
            break;
        case perch::TouchEventType::Ended:
            isHolding = false;
            showEnergyButton();
            freshLoadBar();
            if (hasStepped) {
                setPreTileColor();
                placeBird(getBirdTile());
                showLanding(rules::landAgain(state_, dice()));
                hasStepped = false;
            }
            delayEnableWidget(sender, kEnergyButtonRest);
            break;
        case perch::TouchEventType::Canceled:
            isHolding = false;
            showEnergyButton();
            freshLoadBar();
            delayEnableWidget(sender, kEnergyButtonRest);
            break;
    }
}

void PlayForm::stopStepTimer() {
    unschedule(kStepTimer);
}

void PlayForm::updateTime(float /*dt*/) {
    if (!isHolding || state_.energy < 1 || state_.ended) {
        stopStepTimer();
        return;
    }
    hasStepped = true;
    backStep();
}

void PlayForm::backStep() {
    if (!map_) {
        return;
    }
    const rules::StepBack r = rules::stepBack(state_, dice());
    if (!r.stepped) {
        return;
    }
    TzTmxTile* to = tileAt(r.to);
    map_->hideTrack(to);
    setEnergyBar();
    placeBird(to);
    if (r.landing) {
        // Out of energy or footprints: the walk has landed where it ended.
        showLanding(*r.landing);
        stopStepTimer();
    }
}

void PlayForm::freshLoadBar() {
    unschedule(kLoadBarTimer);
    const float width = barWidth();
    if (loadFlagWidget_ != nullptr && width > 0) {
        perch::Widget* flag = loadFlagWidget_;
        const float y = flag->getPositionY();
        const float full =
            width / static_cast<float>(kMaxEnergy) * static_cast<float>(state_.energy);
        // A glide still running would end the new one's frame updates with its call-back.
        flag->stopAllActions();
        // The last frame's update may have run before the marker arrived: end on its place.
        auto done = perch::Call::create([this] {
            updateLoadBar(0);
            unschedule(kLoadBarTimer);
        });
        if (isHolding) {
            // Drains at the pace of the step timer: one unit a second.
            flag->setPositionX(full);
            flag->runAction(perch::Sequence::create(
                {perch::MoveTo::create(static_cast<float>(state_.energy), perch::Vec2(0, y)),
                 done}));
        } else {
            const float distance = std::abs(flag->getPositionX() - full);
            flag->runAction(perch::Sequence::create(
                {perch::MoveTo::create(distance / width, perch::Vec2(full, y)), done}));
        }
    }
    schedule([this](float dt) { updateLoadBar(dt); }, kLoadBarTimer);
}

void PlayForm::updateLoadBar(float /*dt*/) {
    auto* bar = dynamic_cast<perch::LoadingBar*>(energyBarWidget_);
    const float width = barWidth();
    if (state_.energy < 1 || bar == nullptr || loadFlagWidget_ == nullptr || width <= 0) {
        setEnergyBar();
        unschedule(kLoadBarTimer);
        return;
    }
    bar->setPercent(std::min(loadFlagWidget_->getPositionX() / width * 100.0f, 100.0f));
}
