#include "play/PlayForm.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "board/TzTmxMap.h"
#include "board/TzTmxTile.h"
#include "config/DecoItem.h"
#include "config/ItemList.h"
#include "engine/actions/Actions.h"
#include "engine/core/Scene.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/Log.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "forms/NotificationNames.h"
#include "meta/Player.h"
#include "save/SaveManage.h"
#include "sound/SoundManage.h"
#include "util/GTools.h"

namespace {

constexpr const char* kDiamondTimer = "PlayForm.diamond";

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
    if (perch::Widget* flag = find(root, "Panel_loadflag")) {
        flag->setPositionX(0);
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

    setCurrentColor(static_cast<ETileColorType>(tools().random(1, 3)));

    if (eliminateCount >= 2) {
        energy = energy < kMaxEnergy - 1 ? energy + 1 : kMaxEnergy;
        eliminateCount = 0;
    }
    setEnergyBar();

    if (checkFinishGame(tile)) {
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

void PlayForm::showGameOver() {
    perch::log("play: game over with score %d", score);
}

// --- energy, step-back, diamonds and barriers ---------------------------------------------------

void PlayForm::setEnergyBar() {
    if (auto* bar = dynamic_cast<perch::LoadingBar*>(energyBarWidget_)) {
        bar->setPercent(static_cast<float>(energy) / static_cast<float>(kMaxEnergy) * 100.0f);
    }
}

void PlayForm::onTouchEngryCallBack(perch::Widget* /*sender*/, perch::TouchEventType /*type*/) {}

void PlayForm::updateTime(float /*dt*/) {}

void PlayForm::backStep() {}

void PlayForm::freshLoadBar() {}

void PlayForm::updateLoadBar(float /*dt*/) {}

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

void PlayForm::updateGameDiamond(float /*dt*/) {}

void PlayForm::collectDiamond(TzTmxTile* /*tile*/) {}

void PlayForm::updateGameBarrier() {}

void PlayForm::showBarrier() {}

void PlayForm::checkBarriers() {}

void PlayForm::hideBarrierByTag(int /*tag*/) {}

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
