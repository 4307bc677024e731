#include "play/PlayForm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/GameScene.h"
#include "board/TzTmxMap.h"
#include "board/TzTmxTile.h"
#include "config/DecoItem.h"
#include "config/ItemList.h"
#include "engine/actions/Actions.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/Log.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "forms/NavMenuForm.h"
#include "forms/NotificationNames.h"
#include "meta/Player.h"
#include "save/SaveManage.h"
#include "sound/SoundManage.h"
#include "util/GTools.h"

namespace {

constexpr const char* kDiamondTimer = "PlayForm.diamond";
constexpr const char* kStepTimer = "PlayForm.step";
constexpr const char* kLoadBarTimer = "PlayForm.loadBar";

// Colour-tip images, indexed by ETileColorType (blank has none).
constexpr std::array<const char*, 4> kColorTips = {
    nullptr,
    "imgs/common/ui_common_9.png",
    "imgs/common/ui_common_10.png",
    "imgs/common/ui_common_11.png",
};

GTools& tools() {
    return *GTools::getInstance();
}

perch::Widget* find(perch::Node* root, const char* name) {
    return tools().getWidget(root, name);
}

// A percent position turned into points inside a (possibly scaled) parent panel.
void placeByPercentIn(perch::Node* parent, perch::Widget* w) {
    if (parent == nullptr || w == nullptr) {
        return;
    }
    const perch::Size& s = parent->getContentSize();
    const perch::Vec2& p = w->getPositionPercent();
    w->setPosition(p.x * s.width * parent->getScaleX(), p.y * s.height * parent->getScaleY());
}

void setNumber(perch::Widget* label, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    if (auto* atlas = dynamic_cast<perch::TextAtlas*>(label)) {
        atlas->setString(text);
    } else if (auto* plain = dynamic_cast<perch::Text*>(label)) {
        plain->setString(text);
    }
}

}  // namespace

std::shared_ptr<PlayForm> PlayForm::create() {
    return initialised(std::make_shared<PlayForm>());
}

PlayForm::PlayForm() : Form(WINDOW_ID_PLAY) {
    addVideoListener();
    perch::NotificationCenter::instance().addObserver(
        this, ENotify_Refresh, [this](perch::Object* sender) { refresh(sender); });
}

PlayForm::~PlayForm() {
    stopDiamondTimer();
    removeVideoListener();
    perch::NotificationCenter::instance().removeObserver(this, ENotify_Refresh);
}

bool PlayForm::init() {
    if (!Form::init()) {
        return false;
    }
    Player::getInstance()->reset();
    buildLayout();
    return true;
}

void PlayForm::finishVideoWatch(const std::string& /*key*/) {}

void PlayForm::refresh(perch::Object* /*sender*/) {}

int PlayForm::mapWidth() const {
    return map_ ? map_->getMapTileCountOnX() : 0;
}

int PlayForm::mapHeight() const {
    return map_ ? map_->getMapTileCountOnY() : 0;
}

void PlayForm::buildLayout() {
    const perch::Size win = winSize;
    addChild(perch::ColorLayer::create({180, 170, 160, 255}), -1);

    rootWidget_ = perch::LayoutReader::load(kLayout);
    perch::Widget* root = rootWidget_.get();
    if (root != nullptr) {
        addChild(rootWidget_, 1);
    }
    map_ = TzTmxMap::createMap(kMapFile);
    if (!map_) {
        perch::log("play: no board from %s", kMapFile);
    }

    if (perch::Widget* bg = find(root, "Img_Bg")) {
        const perch::Size& s = bg->getContentSize();
        if (s.width > 0 && s.height > 0) {
            bg->setScaleX(win.width / s.width);
            bg->setScaleY(win.height / s.height);
        }
    }
    perch::Widget* info = find(root, "Panel_Info");
    if (info != nullptr) {
        info->setPosition(win.width * 0.5f, 0);
    }
    if (perch::Widget* panel = find(root, "Panel_Score")) {
        panel->setPositionPercent({1, 1});
        tools().refreshPositionByScreen(root, "Panel_Score", false);
    }

    placeByPercentIn(info, find(info, "Img_EngryBar"));
    perch::Widget* button = find(info, "Btn_Engry");
    placeByPercentIn(info, button);
    energyBarWidget_ = find(root, "LoadingBar_Engry");
    setEnergyBar();
    loadFlagWidget_ = find(root, "Panel_loadflag");
    if (loadFlagWidget_ != nullptr) {
        loadFlagWidget_->setPositionX(0);
    }
    if (button != nullptr) {
        button->setTouchEnabled(true);
        button->addTouchEventListener([this](perch::Widget* sender, perch::TouchEventType type) {
            onTouchEngryCallBack(sender, type);
        });
    }

    perch::Widget* tilePanel = find(root, "Panel_Tile");
    if (tilePanel != nullptr) {
        const perch::Size cell = map_ ? map_->getMapTileSize() : perch::Size();
        tilePanel->setContentSize({static_cast<float>(mapWidth()) * cell.width,
                                   static_cast<float>(mapHeight()) * cell.height});
        tilePanel->setPosition(win.width * 0.5f, win.height * 0.5f);
        if (perch::Widget* box = find(tilePanel, "Img_ContentBox")) {
            if (box->getContentSize().width > 0) {
                box->setScale((win.width - 20) / box->getContentSize().width);
            }
            placeByPercentIn(tilePanel, box);
        }
        if (perch::Widget* tip = find(tilePanel, "Panel_ColorTip")) {
            const perch::Size& s = tilePanel->getContentSize();
            tip->setPosition(s.width * 0.5f * tilePanel->getScaleX(),
                             s.height * tilePanel->getScaleY());
        }
    }

    roleWidget_ = find(root, "Panel_Role");
    if (roleWidget_ != nullptr) {
        roleWidget_->setVisible(false);
        roleWidget_->setLocalZOrder(2);
    }
    colorTipWidget_ = find(root, "Img_ColorTip");
    if (colorTipWidget_ != nullptr) {
        colorTipWidget_->ignoreContentAdaptWithSize(true);
    }
    if (perch::Widget* caption = find(root, "Img_ScoreName")) {
        caption->ignoreContentAdaptWithSize(true);
    }
    scoreWidget_ = find(root, "Txt_Score");
    showScore();

    setCurrentColor(static_cast<ETileColorType>(tools().random(1, 3)));

    if (map_) {
        // Without its panel the board still plays, straight on the form.
        perch::Node* holder = tilePanel != nullptr ? static_cast<perch::Node*>(tilePanel) : this;
        holder->addChild(map_);
        map_->setPosition(0, 0);
        map_->setTileCallFunc([this](TzTmxTile* tile) { onClickedTile(tile); });
    }
    if (auto* body = dynamic_cast<perch::ImageView*>(find(root, "Img_Role"))) {
        body->ignoreContentAdaptWithSize(true);
        const int bird = SaveManage::getInstance()->getIntSave(SAVE_ID_INT_FIGHT_BIRD, 0);
        if (bird > 0) {
            if (DecoItem* item = ItemList::getInstance()->getDecoItemById(bird)) {
                body->loadTexture(item->getFGameBody());
            }
        }
        body->runAction(
            perch::RepeatForever::create(perch::JumpBy::create(2.0f, perch::Vec2(0, 0), 80.0f, 1)));
    }

    createRole();
    startDiamondTimer();
}

// --- the bird and the colour it carries ---------------------------------------------------------

TzTmxTile* PlayForm::getBirdTile() const {
    return map_ && birdIndex >= 0 ? map_->getTmxTileByTag(birdIndex + 1) : nullptr;
}

void PlayForm::placeBird(TzTmxTile* tile) {
    if (tile == nullptr) {
        return;
    }
    if (roleWidget_ != nullptr) {
        roleWidget_->setPosition(tile->getPosition());
        roleWidget_->setVisible(true);
    }
    const int w = std::max(mapWidth(), 1);
    birdIndex = tile->getTileTag() - 1;
    birdColumn = birdIndex % w;
    birdRow = birdIndex / w;
}

void PlayForm::createRole() {
    if (!map_) {
        return;
    }
    const int x = tools().random(mapWidth() / 2 - 1, 3);
    const int y = tools().random(mapHeight() / 2 - 1, 3);
    TzTmxTile* tile = map_->getTmxTileByDirect({x, y});
    if (tile == nullptr) {
        perch::log("play: no start tile at (%d, %d)", x, y);
        return;
    }
    placeBird(tile);
}

void PlayForm::setCurrentColor(ETileColorType color) {
    currentColor = color;
    showColorTip();
}

void PlayForm::showColorTip() {
    auto* tip = dynamic_cast<perch::ImageView*>(colorTipWidget_);
    const int i = static_cast<int>(currentColor);
    if (tip != nullptr && i > 0 && i < static_cast<int>(kColorTips.size())) {
        tip->loadTexture(kColorTips[static_cast<size_t>(i)]);
    }
}

void PlayForm::showScore() {
    setNumber(scoreWidget_, score);
}

void PlayForm::playSound(RES_SOUND_ID id) {
    SoundManage::getInstance()->playSound(id, false, false);
}

// --- a move -------------------------------------------------------------------------------------

void PlayForm::onClickedTile(TzTmxTile* tile) {
    if (tile == nullptr || tile->getTileColor() != ETileColorType_BLANK ||
        tile->getBarrierCount() > 0) {
        return;
    }
    playSound(RES_SOUND_ID_CLICK);
    const int w = std::max(mapWidth(), 1);
    const int x = (tile->getTileTag() - 1) % w;
    const int y = (tile->getTileTag() - 1) / w;
    const bool besideInColumn = x == birdColumn && std::abs(y - birdRow) == 1;
    const bool besideInRow = y == birdRow && std::abs(x - birdColumn) == 1;
    if (besideInColumn || besideInRow) {
        jumpToTarget(tile);
    }
}

void PlayForm::jumpToTarget(TzTmxTile* tile) {
    if (tile == nullptr || !map_) {
        return;
    }
    playSound(RES_SOUND_ID_JUMP);
    if (tile->getHasDiamond()) {
        collectDiamond(tile);
    }
    leftTile = map_->getTmxTileByTag(birdIndex + 1);
    addTrackStep();
    checkEliminate(tile);
}

void PlayForm::checkEliminate(TzTmxTile* tile) {
    if (tile == nullptr || !map_) {
        return;
    }
    placeBird(tile);
    const auto& tiles = map_->getTiles();
    if (birdIndex >= 0 && birdIndex < static_cast<int>(tiles.size())) {
        tiles[static_cast<size_t>(birdIndex)]->setColorType(currentColor);
    }

    disTile_All(tile);
    const int group = static_cast<int>(eliminateTiles.size());
    if (group >= kMinGroup) {
        for (TzTmxTile* t : eliminateTiles) {
            t->backBlank();
        }
        playSound(comboCount < 5 ? static_cast<RES_SOUND_ID>(RES_SOUND_ID_COMBO_1 + comboCount)
                                 : RES_SOUND_ID_COMBO_MAX);
        ++comboCount;
        addScore(comboCount * group);
        ++eliminateCount;
        checkBarriers();
    } else {
        comboCount = 0;
    }
    eliminateTiles.clear();
    gameEnded_ = false;

    setCurrentColor(static_cast<ETileColorType>(tools().random(1, 3)));

    if (eliminateCount >= 2) {
        energy = energy < kMaxEnergy - 1 ? energy + 1 : kMaxEnergy;
        eliminateCount = 0;
    }
    setEnergyBar();

    if (checkFinishGame(tile)) {
        gameEnded_ = true;
        stopDiamondTimer();
        addParticleOnNode(kEndParticle, this, {winSize.width * 0.5f, winSize.height * 0.5f}, 100);
        playSound(RES_SOUND_ID_GAME_OVER);
        delayExecute(this, kGameOverDelay, [this] { showGameOver(); });
    }
}

void PlayForm::disTile_All(TzTmxTile* tile) {
    if (tile == nullptr || !map_ || tile->getTileColor() == ETileColorType_BLANK) {
        return;
    }
    const int tag = tile->getTileTag();
    for (const TzTmxTile* t : eliminateTiles) {
        if (t->getTileTag() == tag) {
            return;
        }
    }
    eliminateTiles.push_back(tile);

    const int w = mapWidth();
    const int h = mapHeight();
    const int x = (tag - 1) % w;
    const int y = (tag - 1) / w;
    const ETileColorType color = tile->getTileColor();
    // Left, right, above, below; the recursion is at most one level per board cell.
    const std::array<std::pair<bool, DirctIndex>, 4> around = {{
        {x > 0, {x - 1, y}},
        {x + 1 < w, {x + 1, y}},
        {y + 1 < h, {x, y + 1}},
        {y >= 1, {x, y - 1}},
    }};
    for (const auto& [onBoard, cell] : around) {
        if (!onBoard) {
            continue;
        }
        TzTmxTile* next = map_->getTmxTileByTag(cell.y * w + cell.x + 1);
        if (next != nullptr && next->getTileColor() == color) {
            disTile_All(next);
        }
    }
}

void PlayForm::addScore(int n) {
    score += n;
    showScore();
    scoreSinceBarrier += n;
    updateGameBarrier();
}

bool PlayForm::isFree(const TzTmxTile* tile) const {
    return tile != nullptr && tile->getTileColor() == ETileColorType_BLANK &&
           tile->getBarrierCount() <= 0;
}

bool PlayForm::checkFinishGame(TzTmxTile* tile) {
    if (tile == nullptr || !map_) {
        return true;
    }
    for (int tag : getRimTileTags(tile->getTileTag())) {
        if (isFree(map_->getTmxTileByTag(tag))) {
            return false;
        }
    }
    return true;
}

NavMenuForm* PlayForm::navMenu() const {
    auto* game = dynamic_cast<GameScene*>(perch::Stage::current().getRunningScene());
    return game != nullptr ? game->getNavForm() : nullptr;
}

void PlayForm::showGameOver() {
    NavMenuForm* menu = navMenu();
    if (menu == nullptr) {
        perch::log("play: no navigation menu for the game over (score %d)", score);
        return;
    }
    // The dialog may outlive this screen (the scene goes home while it fades).
    std::weak_ptr<PlayForm> self = std::static_pointer_cast<PlayForm>(weak_from_this().lock());
    menu->showGameOver(
        score,
        [self] {
            if (auto play = self.lock()) {
                play->resetGameData();
            }
        },
        [self] {
            if (auto play = self.lock()) {
                play->continueGameData();
            }
        });
}

void PlayForm::resetGameData() {
    Player::getInstance()->reset();
    setCurrentColor(static_cast<ETileColorType>(tools().random(1, 3)));
    if (map_) {
        map_->resetMap();
    }
    stepTiles.clear();
    barrierTiles.clear();
    diamondCount = 0;
    placedBarriers_ = 0;
    createRole();
    score = 0;
    addScore(0);
    energy = 0;
    setEnergyBar();
    gameEnded_ = false;
    startDiamondTimer();
}

void PlayForm::continueGameData() {
    for (auto it = stepTiles.rbegin(); it != stepTiles.rend(); ++it) {
        TzTmxTile* tile = *it;
        if (map_) {
            map_->hideTrack(tile);
        }
        tile->setColorType(ETileColorType_BLANK);
        energy = std::max(energy - 1, 0);
        setEnergyBar();
        placeBird(tile);
    }
    stepTiles.clear();
    backTile = nullptr;
    leftTile = getBirdTile();
    checkEliminate(leftTile);
    stopStepTimer();
    // A bird still boxed in has ended the game again: its dialog comes back, and no diamond
    // may appear under it.
    if (!gameEnded_) {
        startDiamondTimer();
    }
    Player::getInstance()->setHasContinued(true);
}

// --- energy, step-back, diamonds and barriers ---------------------------------------------------

void PlayForm::setEnergyBar() {
    if (auto* bar = dynamic_cast<perch::LoadingBar*>(energyBarWidget_)) {
        bar->setPercent(static_cast<float>(energy) / static_cast<float>(kMaxEnergy) * 100.0f);
    }
}

float PlayForm::barWidth() const {
    return energyBarWidget_ != nullptr ? energyBarWidget_->getContentSize().width : 0.0f;
}

void PlayForm::setPreTileColor() {
    if (TzTmxTile* tile = getBirdTile()) {
        tile->setColorType(currentColor);
    }
}

void PlayForm::onTouchEngryCallBack(perch::Widget* sender, perch::TouchEventType type) {
    if (energy < 1 || stepTiles.empty()) {
        return;
    }
    // The game is over and its dialog on the way: a step back or a release's landing now would
    // land again (ending the game a second time, a second dialog) or walk the bird on under
    // the dialog. A release only lets go.
    if (gameEnded_) {
        if (type == perch::TouchEventType::Ended || type == perch::TouchEventType::Canceled) {
            isHolding = false;
            stopStepTimer();
        }
        return;
    }
    switch (type) {
        case perch::TouchEventType::Began:
            ButtonAction(sender);
            isHolding = true;
            schedule([this](float dt) { updateTime(dt); }, kStepInterval, kStepTimer);
            freshLoadBar();
            break;
        case perch::TouchEventType::Moved:
            break;
        case perch::TouchEventType::Ended:
            isHolding = false;
            freshLoadBar();
            if (hasStepped) {
                setPreTileColor();
                leftTile = getBirdTile();
                checkEliminate(leftTile);
                hasStepped = false;
            }
            delayEnableWidget(sender, kEnergyButtonRest);
            break;
        case perch::TouchEventType::Canceled:
            isHolding = false;
            freshLoadBar();
            delayEnableWidget(sender, kEnergyButtonRest);
            break;
    }
}

void PlayForm::stopStepTimer() {
    unschedule(kStepTimer);
}

void PlayForm::updateTime(float /*dt*/) {
    if (!isHolding || energy < 1) {
        stopStepTimer();
        return;
    }
    hasStepped = true;
    backStep();
}

void PlayForm::backStep() {
    if (energy < 1 || stepTiles.empty() || !map_) {
        return;
    }
    backTile = stepTiles.back();
    stepTiles.pop_back();
    map_->hideTrack(backTile);
    energy = std::max(energy - 1, 0);
    setEnergyBar();
    placeBird(backTile);
    if (energy >= 1 && !stepTiles.empty()) {
        return;
    }
    // Out of energy or footprints: land where the walk ended without waiting for the release.
    backTile = nullptr;
    leftTile = getBirdTile();
    checkEliminate(leftTile);
    stopStepTimer();
}

void PlayForm::freshLoadBar() {
    unschedule(kLoadBarTimer);
    const float width = barWidth();
    if (loadFlagWidget_ != nullptr && width > 0) {
        perch::Widget* flag = loadFlagWidget_;
        const float y = flag->getPositionY();
        const float full = width / static_cast<float>(kMaxEnergy) * static_cast<float>(energy);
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
                {perch::MoveTo::create(static_cast<float>(energy), perch::Vec2(0, y)), done}));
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
    if (energy < 1 || bar == nullptr || loadFlagWidget_ == nullptr || width <= 0) {
        setEnergyBar();
        unschedule(kLoadBarTimer);
        return;
    }
    bar->setPercent(std::min(loadFlagWidget_->getPositionX() / width * 100.0f, 100.0f));
}

void PlayForm::addTrackStep() {
    if (!map_ || leftTile == nullptr) {
        return;
    }
    if (static_cast<int>(stepTiles.size()) >= kMaxSteps) {
        map_->hideTrack(stepTiles.front());
        stepTiles.erase(stepTiles.begin());
    }
    stepTiles.push_back(leftTile);
    freshStep();
}

void PlayForm::freshStep() {
    if (!map_) {
        return;
    }
    for (const auto& tile : map_->getTiles()) {
        map_->hideTrack(tile.get());
    }
    for (TzTmxTile* tile : stepTiles) {
        map_->showTrack(tile);
    }
}

void PlayForm::startDiamondTimer() {
    schedule([this](float dt) { updateGameDiamond(dt); }, kDiamondInterval, kDiamondTimer);
}

void PlayForm::stopDiamondTimer() {
    unschedule(kDiamondTimer);
}

bool PlayForm::isFreeForPlacement(int tag, const TzTmxTile* tile) const {
    return tile != nullptr && tag != birdIndex + 1 && !tile->getHasDiamond() &&
           tile->getTileColor() == ETileColorType_BLANK;
}

void PlayForm::updateGameDiamond(float /*dt*/) {
    if (!map_ || tools().random(0, 2) == 0 || diamondCount > kMaxDiamonds - 1) {
        return;
    }
    const int tag = tools().random(1, mapWidth() * mapHeight());
    TzTmxTile* tile = map_->getTmxTileByTag(tag);
    // A blank tile under a barrier may take one; the bird's own and painted tiles may not.
    if (!isFreeForPlacement(tag, tile)) {
        return;
    }
    map_->showDiamondByTag(tag);
    ++diamondCount;
}

void PlayForm::collectDiamond(TzTmxTile* tile) {
    if (tile == nullptr || !map_) {
        return;
    }
    std::weak_ptr<PlayForm> self = std::static_pointer_cast<PlayForm>(weak_from_this().lock());
    map_->hideDiamondByTag(tile->getTileTag(), [self] {
        auto play = self.lock();
        if (!play) {
            return;
        }
        NavMenuForm* menu = play->navMenu();
        if (menu == nullptr) {
            perch::log("play: no navigation menu to credit a diamond to");
            return;
        }
        menu->showAddDiamondsAnimation(tools().toWorldPoint(play->roleWidget_),
                                       tools().random(2, 8));
    });
    diamondCount = std::max(diamondCount - 1, 0);
    playSound(RES_SOUND_ID_DIAMOND);
}

const Barrier* PlayForm::barrierRecord(int forScore) const {
    return ItemList::getInstance()->getBarrierByScore(forScore);
}

void PlayForm::updateGameBarrier() {
    const Barrier* record = barrierRecord(score);
    if (record == nullptr || scoreSinceBarrier < record->getEveryScore()) {
        return;
    }
    if (tools().random(1, 100) <= record->getRandom()) {
        showBarrier();
    }
}

void PlayForm::showBarrier() {
    if (!map_) {
        return;
    }
    const int tag = tools().random(1, mapWidth() * mapHeight());
    TzTmxTile* tile = map_->getTmxTileByTag(tag);
    if (!isFreeForPlacement(tag, tile)) {
        return;
    }
    if (std::find(barrierTiles.begin(), barrierTiles.end(), tile) != barrierTiles.end()) {
        map_->showBarrierByTag(tag);
    } else {
        placeBarrier(tile, tools().random(2, 4));
    }
    scoreSinceBarrier = 0;
}

void PlayForm::placeBarrier(TzTmxTile* tile, int count) {
    if (tile == nullptr || !map_) {
        return;
    }
    tile->setBarrierCount(count);
    barrierTiles.push_back(tile);
    ++placedBarriers_;
    map_->showBarrierByTag(tile->getTileTag());
}

void PlayForm::checkBarriers() {
    if (!map_) {
        return;
    }
    // Each barrier once, in placement order, whatever breaks during the pass.
    const std::vector<TzTmxTile*> barriers = barrierTiles;
    for (TzTmxTile* barrier : barriers) {
        const int count = barrier->getBarrierCount();
        if (count <= 0) {
            map_->showBarrierByTag(barrier->getTileTag());
            continue;
        }
        int hits = 0;
        for (int tag : getRimTileTags(barrier->getTileTag())) {
            hits += static_cast<int>(
                std::count_if(eliminateTiles.begin(), eliminateTiles.end(),
                              [tag](const TzTmxTile* t) { return t->getTileTag() == tag; }));
        }
        const int left = hits > count ? 0 : count - hits;
        barrier->setBarrierCount(left);
        if (left == 0) {
            hideBarrierByTag(barrier->getTileTag());
            addParticleOnWidget(kBarrierBreakParticle, barrier);
        } else {
            map_->showBarrierByTag(barrier->getTileTag());
        }
    }
}

void PlayForm::forgetBarrier(const TzTmxTile* tile) {
    std::erase(barrierTiles, tile);
}

void PlayForm::hideBarrierByTag(int tag) {
    if (!map_) {
        return;
    }
    map_->hideBarrierByTag(tag, {});
    forgetBarrier(map_->getTmxTileByTag(tag));
}

std::vector<int> PlayForm::getRimTileTags(int tag) const {
    std::vector<int> tags;
    const int w = mapWidth();
    const int h = mapHeight();
    if (w < 1 || tag < 1 || tag > w * h) {
        return tags;
    }
    const int x = (tag - 1) % w;
    const int y = (tag - 1) / w;
    if (y + 1 < h) {
        tags.push_back(tag + w);
    }
    if (y >= 1) {
        tags.push_back(tag - w);
    }
    if (x >= 1) {
        tags.push_back(tag - 1);
    }
    if (x + 1 < w) {
        tags.push_back(tag + 1);
    }
    return tags;
}
