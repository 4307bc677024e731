/*
 * Runs the play screen: it turns taps and keys into calls on the rules and draws what those calls
 * report on the tiles, the bird, the score and the effects. The rules' state in state_ is the
 * shared record, changed first and then copied to the board; checkAgreement compares the two. A
 * tap passes through onClickedTile, jumpToTarget and checkEliminate to rules::land, and
 * showLanding draws the result. A landing that ends the game leads to showGameEnd and the dialog,
 * whose callbacks return to resetGameData or continueGameData. init needs the map before
 * buildLayout, which sizes the panel from it, starts the game and only then places the bird.
 */
#include "play/PlayForm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/GameScene.h"
#include "board/TzTmxMap.h"
#include "board/TzTmxTile.h"
#include "config/DecoItem.h"
#include "config/ItemList.h"
#include "engine/actions/Actions.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/events/NotificationCenter.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "forms/KeyTouch.h"
#include "menu/NavMenuForm.h"
#include "meta/Player.h"
#include "play/BirdShadow.h"
#include "play/PlayEffects.h"
#include "save/SaveManage.h"
#include "sound/SoundManage.h"
#include "util/GTools.h"
#include "util/NotificationNames.h"
#include "util/Scenery.h"
#include "util/ScreenMetrics.h"

namespace {

// The timer is started and cancelled by this key alone, so startDiamondTimer and stopDiamondTimer
// must both use it.
constexpr const char* kDiamondTimer = "PlayForm.diamond";

// Colour-tip images, indexed by ETileColorType (blank has none).
constexpr std::array<const char*, 4> kColorTips = {
    nullptr,
    "imgs/common/ui_common_9.png",
    "imgs/common/ui_common_10.png",
    "imgs/common/ui_common_11.png",
};

// The ring on the bird's cell, in the colour it carries; indexed like the tips.
constexpr std::array<const char*, 4> kBirdRings = {
    nullptr,
    "imgs/board/bird_ring_1.png",
    "imgs/board/bird_ring_2.png",
    "imgs/board/bird_ring_3.png",
};

// The game's own stream of random numbers, the one every choice of the game has always used.
class GameDraws : public rules::Draws {
public:
    int random(int min, int count) override { return GTools::getInstance()->random(min, count); }
};

rules::Draws& gameDraws() {
    // Static, so the reference is still valid after the call; dice() passes it on to the rules.
    static GameDraws draws;
    return draws;
}

// The shipped board's size in design points: other boards are fitted into it.
constexpr perch::Size kBoardBox{560, 720};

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
    // The percentage is taken of the panel's scaled size: 0.5 across a panel 600 wide at scale 0.8
    // gives 240. The panel's scale therefore has to be final before this runs.
    const perch::Size& s = parent->getContentSize();
    const perch::Vec2& p = w->getPositionPercent();
    w->setPosition(p.x * s.width * parent->getScaleX(), p.y * s.height * parent->getScaleY());
}

// Handles both kinds of number display; a null label or a widget of another type is left alone.
// Sixteen characters hold the longest 32-bit int, which is eleven with its sign, plus the
// terminator.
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
    // The handler holds a bare pointer to this form, so the destructor has to take the observer
    // out again.
    perch::NotificationCenter::instance().addObserver(
        this, ENotify_Refresh, [this](perch::Object* sender) { refresh(sender); });
}

// Undoes what the constructor and init registered. The check, the timer and the observer all call
// back through a bare pointer to this form, so one left behind would reach freed memory.
PlayForm::~PlayForm() {
    perch::Stage::current().removeCheck(checkKey());
    stopDiamondTimer();
    removeVideoListener();
    perch::NotificationCenter::instance().removeObserver(this, ENotify_Refresh);
}

bool PlayForm::init() {
    if (!Form::init()) {
        return false;
    }
    // The lambda gives the board its blank looks from the game's own random stream. These draws
    // come before those of rules::startGame, and swapping the two would change which numbers each
    // one gets.
    map_ = TzTmxMap::createMap(kMapFile, [] { return rules::drawVariant(gameDraws()); });
    if (!map_) {
        perch::log("play: no board from %s", kMapFile);
        return false;
    }
    // Has to follow the map's creation: the width and height are read from it and are 0 without
    // it.
    if (!rules::isPlayableSize(mapWidth(), mapHeight())) {
        perch::log("play: %s is %dx%d; boards from %dx%d to %dx%d play", kMapFile, mapWidth(),
                   mapHeight(), rules::kMinSide, rules::kMinSide, rules::kMaxSide, rules::kMaxSide);
        // Dropped so that the methods that test map_ treat the form as having no board.
        map_.reset();
        return false;
    }
    Player::getInstance()->reset();
    buildLayout();
    perch::Stage::current().addCheck(
        checkKey(), [this](std::vector<std::string>& faults) { checkAgreement(faults); });
    return true;
}

// Turns a direction key into a press on the tile next to the bird, so a keyboard move takes the
// same route as a touch. Up is +1 because a cell is row * width + column and the rows are counted
// upwards. Other keys, and all keys while another form is on top, go to the base form.
void PlayForm::onKeyPressed(int keyCode, perch::Event& event) {
    struct Way {
        int key;
        int dx;
        int dy;
    };
    static constexpr Way kWays[] = {
        {perch::KEY_LEFT, -1, 0}, {perch::KEY_A, -1, 0}, {perch::KEY_RIGHT, 1, 0},
        {perch::KEY_D, 1, 0},     {perch::KEY_UP, 0, 1}, {perch::KEY_W, 0, 1},
        {perch::KEY_DOWN, 0, -1}, {perch::KEY_S, 0, -1},
    };
    if (!isTopmostForm() || !map_) {
        Form::onKeyPressed(keyCode, event);
        return;
    }
    if (keyCode == perch::KEY_SPACE) {
        KeyTouch::press(keyCode, energyButton_);
        event.stopPropagation();
        return;
    }
    for (const Way& w : kWays) {
        if (w.key != keyCode) {
            continue;
        }
        event.stopPropagation();
        const int x = getBirdColumn() + w.dx;
        const int y = getBirdRow() + w.dy;
        // The column and row are tested before they become a cell number, since a number alone
        // would wrap. On a board 7 wide, a bird at column 6 of row 2 going right gives x = 7, and
        // 2 * 7 + 7 = 21 is a real cell, but at column 0 of row 3.
        TzTmxTile* target = x >= 0 && x < mapWidth() && y >= 0 && y < mapHeight()
                                ? map_->getTmxTileByTag(tagOfCell(y * mapWidth() + x))
                                : nullptr;
        if (target != nullptr) {
            KeyTouch::press(keyCode, target);
        } else if (effects_ && !state_.ended && KeyTouch::heldKey() == 0) {
            // Off the board's edge: no tile to touch, but the same "no" as a wrong tap.
            effects_->playerActed();
            // refused makes no use of its tile, so null will do.
            effects_->refused(nullptr);
        }
        return;
    }
    Form::onKeyPressed(keyCode, event);
}

// The object's address keeps the key different for each living screen, so one that is being
// destroyed removes its own check and not another's.
std::string PlayForm::checkKey() const {
    return "play." + std::to_string(reinterpret_cast<std::uintptr_t>(this));
}

// Compares every tile with the rules' state and adds one line for each difference, changing
// neither side. Before a game has been started there are no cells and nothing to compare. A bird
// of -1 means none is placed and is not a fault.
void PlayForm::checkAgreement(std::vector<std::string>& faults) const {
    if (!map_ || state_.cellCount() == 0) {
        return;
    }
    if (state_.bird != -1 && !state_.isCell(state_.bird)) {
        faults.push_back("play: the bird stands on cell " + std::to_string(state_.bird) +
                         ", off the board");
    }
    for (int cell = 0; cell < state_.cellCount(); ++cell) {
        const TzTmxTile* tile = tileAt(cell);
        const std::string at = "play: cell " + std::to_string(cell);
        if (tile == nullptr) {
            faults.push_back(at + " has no tile");
            continue;
        }
        const auto i = static_cast<size_t>(cell);
        if (tile->getTileColor() != state_.colors[i]) {
            faults.push_back(at + " shows colour " + std::to_string(tile->getTileColor()) +
                             ", the game has " + std::to_string(state_.colors[i]));
        }
        // Negative counts are taken as 0 on both sides, so a tile at -1 agrees with a game at 0:
        // both mean no barrier.
        if (std::max(tile->getBarrierCount(), 0) != std::max(state_.barriers[i], 0)) {
            faults.push_back(at + " shows a barrier of " + std::to_string(tile->getBarrierCount()) +
                             ", the game has " + std::to_string(state_.barriers[i]));
        }
        if (tile->getHasDiamond() != (state_.diamonds[i] != 0)) {
            faults.push_back(at + (tile->getHasDiamond() ? " shows a diamond the game has not"
                                                         : " lacks the game's diamond"));
        }
    }
}

void PlayForm::finishVideoWatch(const std::string& /*key*/) {}

void PlayForm::refresh(perch::Object* /*sender*/) {}

int PlayForm::mapWidth() const {
    return map_ ? map_->getMapTileCountOnX() : 0;
}

int PlayForm::mapHeight() const {
    return map_ ? map_->getMapTileCountOnY() : 0;
}

// Builds the screen once, in an order that matters: the tile panel gets its size, layOut places
// things by it, the game starts, and then the board, effects and bird are added. Widgets the
// layout lacks are skipped where they would be used.
void PlayForm::buildLayout() {
    auto backdrop = perch::ColorLayer::create({180, 170, 160, 255});
    backdrop_ = backdrop.get();
    addChild(backdrop, -1);

    rootWidget_ = perch::LayoutReader::load(kLayout);
    perch::Widget* root = rootWidget_.get();
    if (root != nullptr) {
        addChild(rootWidget_, 1);
    }
    perch::Widget* info = find(root, "Panel_Info");
    perch::Widget* button = find(info, "Btn_Engry");
    energyButton_ = button;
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
        // Larger boards shrink into the frame the shipped one fills; smaller ones keep their
        // tiles' size.
        const float boardW = static_cast<float>(mapWidth()) * cell.width;
        const float boardH = static_cast<float>(mapHeight()) * cell.height;
        if (boardW > 0 && boardH > 0) {
            // The smallest ratio wins, so both sides fit. With tiles of 80, a 7 by 9 board is 560
            // by 720 and keeps scale 1; a 10 by 9 board is 800 by 720, so the scale is 560 / 800 =
            // 0.7 and the panel becomes 560 by 504.
            boardScale_ = std::min({1.0f, kBoardBox.width / boardW, kBoardBox.height / boardH});
        }
        tilePanel->setContentSize({boardW * boardScale_, boardH * boardScale_});
        if (perch::Widget* tip = find(tilePanel, "Panel_ColorTip")) {
            const perch::Size& s = tilePanel->getContentSize();
            // The middle of the panel's top edge, so the panel must have its new size by now.
            tip->setPosition(s.width * 0.5f * tilePanel->getScaleX(),
                             s.height * tilePanel->getScaleY());
        }
    }
    // Comes after the panel is sized, because layOut places the board's frame by a percentage of
    // that size.
    layOut();

    roleWidget_ = find(root, "Panel_Role");
    if (roleWidget_ != nullptr) {
        // Hidden until placeBird has a tile to put it on, so it never shows at the layout's own
        // position.
        roleWidget_->setVisible(false);
        // Above the effects at 1 and below their texts at 3.
        roleWidget_->setLocalZOrder(2);
        roleWidget_->setScale(boardScale_);
    }
    colorTipWidget_ = find(root, "Img_ColorTip");
    if (colorTipWidget_ != nullptr) {
        colorTipWidget_->ignoreContentAdaptWithSize(true);
    }
    if (perch::Widget* caption = find(root, "Img_ScoreName")) {
        caption->ignoreContentAdaptWithSize(true);
    }
    scoreWidget_ = find(root, "Txt_Score");
    // The effects do not exist yet, so this writes the number directly and nothing counts up.
    showScore();

    // The colour, then the bird: the board's tiles have drawn their blank looks already.
    rules::startGame(state_, mapWidth(), mapHeight(), gameDraws());

    if (map_) {
        // Without its panel the board still plays, straight on the form.
        perch::Node* holder = tilePanel != nullptr ? static_cast<perch::Node*>(tilePanel) : this;
        holder->addChild(map_);
        map_->setPosition(0, 0);
        map_->setScale(boardScale_);
        map_->setTileCallFunc([this](TzTmxTile* tile) { onClickedTile(tile); });
        if (PlayEffects::isEnabled()) {
            // Over the board and under the bird; its texts over the bird.
            auto over = std::make_shared<perch::Node>();
            // The effects place their texts at tile positions, which are in the map's unscaled
            // points, so this node needs the map's scale for them to land on the right cells.
            over->setScale(boardScale_);
            holder->addChild(over, 3);
            effects_ = PlayEffects::create(map_.get(), over.get(), scoreWidget_);
            // Without effects the game plays on: each use of effects_ on this screen tests it
            // first.
            if (effects_) {
                effects_->setScale(boardScale_);
                // The effects keep a pointer to state_ and read it every frame, so changes to the
                // game reach the move marks without a further call.
                effects_->setFollowed(&state_);
                holder->addChild(effects_, 1);
            }
        }
    }
    if (roleWidget_ != nullptr) {
        // Under the shadow and the figure, on the tile: where the bird is and what it paints.
        auto ring = perch::ImageView::create();
        ring->setName(kRingName);
        ring->ignoreContentAdaptWithSize(true);
        roleWidget_->addChild(ring, -2);
        // The ring has no picture yet; showColorTip loads it through this pointer.
        ringWidget_ = ring.get();
        ring->runAction(perch::RepeatForever::create(perch::Sequence::create({
            perch::Ease::create(perch::EaseType::SineInOut, perch::ScaleTo::create(0.6f, 1.05f)),
            perch::Ease::create(perch::EaseType::SineInOut, perch::ScaleTo::create(0.6f, 1.0f)),
        })));
    }
    if (auto* body = dynamic_cast<perch::ImageView*>(find(root, "Img_Role"))) {
        figureWidget_ = body;
        body->ignoreContentAdaptWithSize(true);
        // An id of 0 or less, or one the item list does not find, keeps the figure that came with
        // the layout.
        const int bird = SaveManage::getInstance()->getIntSave(SAVE_ID_INT_FIGHT_BIRD, 0);
        if (bird > 0) {
            if (DecoItem* item = ItemList::getInstance()->getDecoItemById(bird)) {
                body->loadTexture(item->getFGameBody());
            }
        }
        // A hop on the spot, 80 high, every two seconds. Only the figure moves: its panel stays on
        // the tile, and the ring stays with it.
        body->runAction(
            perch::RepeatForever::create(perch::JumpBy::create(2.0f, perch::Vec2(0, 0), 80.0f, 1)));
        // The ground under the figure's feet: the picture's bottom less its toes' margin.
        if (roleWidget_ != nullptr) {
            if (auto shadow = BirdShadow::create(body)) {
                // A picture 200 high centred at y = 100 has its bottom edge at 0; 100 - 200 * 0.45
                // puts the shadow at 10, just above that edge.
                const float feet = body->getPositionY() - body->getContentSize().height * 0.45f;
                shadow->setPosition(body->getPositionX(), feet);
                roleWidget_->addChild(shadow, -1);
            }
        }
    }

    // Has to follow the making of the ring, since it loads the ring's picture as well as the
    // tip's.
    showColorTip();
    placeBird(getBirdTile());
    startDiamondTimer();
}

void PlayForm::relayout() {
    // layOut reads this member and not the stage, so it must be brought up to date first.
    winSize = perch::Stage::current().getWinSize();
    layOut();
}

// Works everything out afresh from the window's size, so it can run again after each change of
// size. It is used both while building and by relayout.
void PlayForm::layOut() {
    const perch::Size win = winSize;
    if (backdrop_ != nullptr) {
        backdrop_->setContentSize(win);
    }
    perch::Widget* root = rootWidget_.get();
    if (root != nullptr) {
        root->setContentSize(win);
    }
    // Stretched to a phone's window as ever; a wider one gets the scenery extended sideways.
    coverWindow(find(root, "Img_Bg"), win);
    perch::Widget* info = find(root, "Panel_Info");
    if (info != nullptr) {
        // placeHudBesideBoard may have shrunk this panel for an earlier window. The bar and the
        // button are placed below by a percentage times this scale, so a leftover 0.8 would pull
        // them inwards.
        info->setScale(1.0f);
        info->setPosition(win.width * 0.5f, hudInset());
    }
    if (perch::Widget* panel = find(root, "Panel_Score")) {
        panel->setPositionPercent({1, 1});
        tools().refreshPositionByScreen(root, "Panel_Score", false);
        // The inset is taken off the position that has just been refreshed; taken off the old one,
        // it would push the panel further down at each relayout.
        panel->setPositionY(panel->getPositionY() - hudInset());
    }
    placeByPercentIn(info, find(info, "Img_EngryBar"));
    placeByPercentIn(info, find(info, "Btn_Engry"));

    perch::Widget* tilePanel = find(root, "Panel_Tile");
    if (tilePanel != nullptr) {
        tilePanel->setPosition(win.width * 0.5f, win.height * 0.5f);
        if (perch::Widget* box = find(tilePanel, "Img_ContentBox")) {
            if (box->getContentSize().width > 0) {
                const perch::Size& frame = box->getContentSize();
                box->setScale(boardFrameScale(win.width, win.height, frame.width, frame.height));
            }
            placeByPercentIn(tilePanel, box);
        }
    }
    // Cleared first because placeHudBesideBoard returns early in a narrow window, and the place
    // found for an earlier wide one would otherwise remain.
    counterPlace_.reset();
    // Comes last: it measures the frame's scale and the positions of the bar and button set above,
    // and moves the panels only if there is room.
    placeHudBesideBoard(root, tilePanel);
}

void PlayForm::placeHudBesideBoard(perch::Widget* root, perch::Widget* tilePanel) {
    perch::Widget* box = find(tilePanel, "Img_ContentBox");
    perch::Widget* score = find(root, "Panel_Score");
    perch::Widget* info = find(root, "Panel_Info");
    perch::Widget* button = find(info, "Btn_Engry");
    if (box == nullptr || score == nullptr || info == nullptr || button == nullptr) {
        return;
    }
    const perch::Size frame(box->getContentSize().width * box->getScaleX(),
                            box->getContentSize().height * box->getScaleY());
    // The frame is centred in the window, so half of what is left over lies on each side: a window
    // 1600 wide and a frame 600 wide give left = 500 and right = 1100.
    const float left = (winSize.width - frame.width) * 0.5f;
    const float right = left + frame.width;
    const float top = (winSize.height + frame.height) * 0.5f;
    const float bottom = (winSize.height - frame.height) * 0.5f;
    // The energy row's bar starts this far into its panel and its button ends this far in.
    const perch::Widget* bar = find(info, "Img_EngryBar");
    const float barStart =
        bar != nullptr ? bar->getPositionX() - bar->getContentSize().width * 0.5f : 0.0f;
    const float rowEnd = button->getPositionX() + button->getContentSize().width * 0.5f;
    // Wide windows only, where the energy row fits beside the board (a little smaller if need
    // be): the rows leave the far corners and stand by the board, clear of the bird's hop.
    const float fit = std::min(1.0f, (left - kHudGap - kHudEdge) / (rowEnd - barStart));
    // If 460 points are free beside the board and the row is 575 long, fit is 460 / 575 = 0.8. A
    // narrow window gives a small or even negative fit, and the places set by layOut stand.
    if (fit < kSmallestHudBeside) {
        return;
    }
    // This panel is placed by its right edge, so its own width is added to leave the gap between
    // it and the board.
    score->setPosition(right + kHudGap + score->getContentSize().width, top);
    info->setScale(fit);
    // Solved backwards from the button: the row's end, at infoLeft + rowEnd * fit, has to come out
    // one gap to the left of the board.
    const float infoLeft = left - kHudGap - rowEnd * fit;
    // The panel is placed by its middle, hence half its scaled width on top of its left edge.
    info->setPosition(infoLeft + info->getContentSize().width * 0.5f * fit, bottom);
    counterPlace_ = perch::Vec2(left - kHudGap - kCounterWidth, top - kCounterHeight * 0.5f);
}

// --- the rules' state on the board -------------------------------------------------------------

TzTmxTile* PlayForm::tileAt(int cell) const {
    // Null for a cell off the board, so callers can pass a bird of -1 or a placement that found no
    // cell without testing it first.
    return map_ && state_.isCell(cell) ? map_->getTmxTileByTag(tagOfCell(cell)) : nullptr;
}

// Keeps the order of the cells and leaves out any that have no tile. showLanding pairs the result
// with the rules' variants by index, which holds as long as every cell of the group has its tile.
std::vector<TzTmxTile*> PlayForm::tilesAt(const std::vector<int>& cells) const {
    std::vector<TzTmxTile*> tiles;
    tiles.reserve(cells.size());
    for (int cell : cells) {
        if (TzTmxTile* tile = tileAt(cell)) {
            tiles.push_back(tile);
        }
    }
    return tiles;
}

// Bundles what the rules need from outside: the random stream and a lookup of the barrier settings
// for a score, with no value when there is no record. The lookup holds a bare pointer to this
// form, so it is made anew for each call and should not be kept.
rules::Dice PlayForm::dice() {
    return {gameDraws(), [this](int forScore) -> std::optional<rules::BarrierRule> {
                const Barrier* record = barrierRecord(forScore);
                if (record == nullptr) {
                    return std::nullopt;
                }
                return rules::BarrierRule{record->getEveryScore(), record->getRandom()};
            }};
}

void PlayForm::setTileColor(TzTmxTile* tile, ETileColorType color) {
    if (tile == nullptr || !state_.isCell(tile->getCell())) {
        return;
    }
    // A blank takes its look from the game's draws, as the rules' blanks do.
    tile->setColorType(color, color == ETileColorType_BLANK ? rules::drawVariant(gameDraws()) : 0);
    // Read back from the tile, so the state records the colour the tile really shows.
    state_.colors[static_cast<size_t>(tile->getCell())] = tile->getTileColor();
}

// Writes the count to the tile and straight into the state's array, where placeBarrier goes
// through the rules instead.
void PlayForm::setTileBarrier(TzTmxTile* tile, int count) {
    if (tile == nullptr || !state_.isCell(tile->getCell())) {
        return;
    }
    tile->setBarrierCount(count);
    state_.barriers[static_cast<size_t>(tile->getCell())] = count;
    if (map_) {
        map_->showBarrierByTag(tile->getTileTag());
    }
}

void PlayForm::setTileDiamond(TzTmxTile* tile) {
    if (tile == nullptr || !state_.isCell(tile->getCell())) {
        return;
    }
    state_.diamonds[static_cast<size_t>(tile->getCell())] = 1;
    map_->showDiamondByTag(tile->getTileTag());
}

// --- the bird and the colour it carries ---------------------------------------------------------

TzTmxTile* PlayForm::getBirdTile() const {
    return tileAt(state_.bird);
}

// Cells are numbered row by row: on a board 7 wide, cell 20 is column 20 % 7 = 6 of row 20 / 7 =
// 2. With no bird or no board both getters give 0, which also avoids dividing by zero.
int PlayForm::getBirdColumn() const {
    return state_.width > 0 && state_.bird >= 0 ? state_.bird % state_.width : 0;
}

int PlayForm::getBirdRow() const {
    return state_.width > 0 && state_.bird >= 0 ? state_.bird / state_.width : 0;
}

// Moves the figure and also sets state_.bird, so it is more than drawing. A null tile changes
// neither.
void PlayForm::placeBird(TzTmxTile* tile) {
    if (tile == nullptr) {
        return;
    }
    if (roleWidget_ != nullptr) {
        // Tile positions are in the map's own points while the bird's panel lies outside the
        // scaled map: at scale 0.7 a tile at (400, 200) puts the bird at (280, 140).
        roleWidget_->setPosition(tile->getPosition() * boardScale_);
        roleWidget_->setVisible(true);
    }
    state_.bird = tile->getCell();
}

void PlayForm::createRole() {
    if (!map_) {
        return;
    }
    // The rules choose the cell and store it in state_.bird; getBirdTile then reads it back so
    // that the form's own placeBird can draw it.
    rules::placeBird(state_, gameDraws());
    if (TzTmxTile* tile = getBirdTile()) {
        placeBird(tile);
    } else {
        perch::log("play: no start tile on the %dx%d board", mapWidth(), mapHeight());
    }
}

void PlayForm::setCurrentColor(ETileColorType color) {
    state_.color = color;
    showColorTip();
}

void PlayForm::showColorTip() {
    auto* tip = dynamic_cast<perch::ImageView*>(colorTipWidget_);
    const int i = static_cast<int>(state_.color);
    // Blank is 0 and has no picture, so the tip and the ring keep the last colour they showed. The
    // test also keeps the index inside both tables.
    if (i <= 0 || i >= static_cast<int>(kColorTips.size())) {
        return;
    }
    if (tip != nullptr) {
        tip->loadTexture(kColorTips[static_cast<size_t>(i)]);
    }
    if (auto* ring = dynamic_cast<perch::ImageView*>(ringWidget_)) {
        ring->loadTexture(kBirdRings[static_cast<size_t>(i)]);
    }
}

void PlayForm::showScore() {
    // The effects count up only when the value has grown; a lower one, as after a restart, is
    // shown at once.
    if (effects_) {
        effects_->showScore(state_.score);
    } else {
        setNumber(scoreWidget_, state_.score);
    }
}

void PlayForm::playSound(RES_SOUND_ID id) {
    SoundManage::getInstance()->playSound(id, false, false);
}

// --- a move -------------------------------------------------------------------------------------

void PlayForm::onClickedTile(TzTmxTile* tile) {
    if (effects_ && tile != nullptr) {
        effects_->playerActed();
        // Judged apart from takesTap below, so the bird also shakes its head at taps that are then
        // ignored. Once the game has ended it no longer does.
        if (!state_.ended && !rules::canMoveTo(state_, tile->getCell())) {
            effects_->refused(tile);
        }
    }
    // Two separate questions: takesTap decides whether the tap counts at all and clicks, canMoveTo
    // whether the bird goes there. A tap may therefore click without a move.
    if (tile == nullptr || !rules::takesTap(state_, tile->getCell())) {
        return;
    }
    playSound(RES_SOUND_ID_CLICK);
    if (rules::canMoveTo(state_, tile->getCell())) {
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
    // Must come before checkEliminate, whose placeBird overwrites state_.bird. addTrackStep needs
    // the cell the bird is leaving.
    state_.left = state_.bird;
    addTrackStep();
    checkEliminate(tile);
}

void PlayForm::checkEliminate(TzTmxTile* tile) {
    if (tile == nullptr || !map_) {
        return;
    }
    placeBird(tile);
    // The rules finish the whole landing in state_ before anything is drawn; showLanding then only
    // shows the result it is given.
    showLanding(rules::land(state_, tile->getCell(), dice()));
}

// Draws a landing the rules have already worked out, for a move and for a continued game alike.
// The end of the game is handled last, after the board, colour and energy bar show the final
// state.
void PlayForm::showLanding(const rules::Landing& r) {
    TzTmxTile* landed = tileAt(r.cell);
    if (landed == nullptr) {
        return;
    }
    // The paint first: an eliminated group turns blank again right after.
    landed->setColorType(r.painted, 0);
    eliminateTiles = tilesAt(r.group);
    if (r.eliminated) {
        for (size_t i = 0; i < eliminateTiles.size(); ++i) {
            eliminateTiles[i]->backBlank(r.variants[i]);
        }
        // Relies on the combo sounds having consecutive ids: a comboBefore of 0 plays the first, 4
        // the fifth, and from 5 on it is the one for the longest runs.
        playSound(r.comboBefore < 5
                      ? static_cast<RES_SOUND_ID>(RES_SOUND_ID_COMBO_1 + r.comboBefore)
                      : RES_SOUND_ID_COMBO_MAX);
        showScore();
        showBarrierPlacement(r.placed);
        showBarrierWear(r.wear);
    }
    // Emptied so that a later disTile_All starts from nothing and not from this landing's tiles.
    eliminateTiles.clear();
    if (effects_) {
        effects_->landed(r, state_);
    }
    showColorTip();
    setEnergyBar();
    if (r.gameOver) {
        showGameEnd();
    }
}

void PlayForm::showGameEnd() {
    // The first game has taught the moves; from now on they are marked only after a pause.
    PlayEffects::setTeachingGame(false);
    // Otherwise diamonds would go on dropping under the dialog. A restart, or a continue that
    // leaves the game running, starts the timer again.
    stopDiamondTimer();
    // An ended game takes no step back, whatever the button is doing.
    stopStepTimer();
    addParticleOnNode(kEndParticle, this, {winSize.width * 0.5f, winSize.height * 0.5f}, 100);
    playSound(RES_SOUND_ID_GAME_OVER);
    delayExecute(this, kGameOverDelay, [this] { showGameOver(); });
}

void PlayForm::disTile_All(TzTmxTile* tile) {
    if (tile == nullptr || !map_) {
        return;
    }
    // Adds the tile's group to what is already gathered, so several calls can build up one set.
    // The search keeps a tile from entering twice.
    for (TzTmxTile* t : tilesAt(rules::groupAt(state_, tile->getCell()))) {
        if (std::find(eliminateTiles.begin(), eliminateTiles.end(), t) == eliminateTiles.end()) {
            eliminateTiles.push_back(t);
        }
    }
}

void PlayForm::addScore(int n) {
    // Scoring can bring a barrier with it. It is already in the state when this returns, so it
    // still has to be drawn below.
    const rules::BarrierPlacement placed = rules::addScore(state_, n, dice());
    showScore();
    showBarrierPlacement(placed);
}

bool PlayForm::checkFinishGame(TzTmxTile* tile) {
    if (tile == nullptr || !map_) {
        // With no tile or no board there is no move to make, so the answer is that the game is
        // finished.
        return true;
    }
    return rules::isBoxedIn(state_, tile->getCell());
}

// Null when the running scene is not a GameScene, so callers have to test it.
NavMenuForm* PlayForm::navMenu() const {
    auto* game = dynamic_cast<GameScene*>(perch::Stage::current().getRunningScene());
    return game != nullptr ? game->getNavForm() : nullptr;
}

void PlayForm::showGameOver() {
    NavMenuForm* menu = navMenu();
    if (menu == nullptr) {
        perch::log("play: no navigation menu for the game over (score %d)", state_.score);
        return;
    }
    // The dialog may outlive this screen (the scene goes home while it fades).
    std::weak_ptr<PlayForm> self = std::static_pointer_cast<PlayForm>(weak_from_this().lock());
    // The first callback restarts and the second continues. Both take no arguments, so swapping
    // them would still compile.
    menu->showGameOver(
        state_.score,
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
    if (!map_) {
        return;
    }
    // Comes before the drawing: the state is new from here on, and resetMap needs the blank looks
    // drawn in this call.
    const rules::Restart r = rules::restartGame(state_, dice());
    showColorTip();
    map_->resetMap(r.variants);
    placeBird(getBirdTile());
    showScore();
    // After resetMap, so that the barrier is drawn on the fresh board.
    showBarrierPlacement(r.placed);
    setEnergyBar();
    startDiamondTimer();
}

void PlayForm::continueGameData() {
    if (!map_) {
        return;
    }
    const rules::Continuation r = rules::continueGame(state_, dice());
    for (size_t i = 0; i < r.walked.size(); ++i) {
        TzTmxTile* tile = tileAt(r.walked[i]);
        map_->hideTrack(tile);
        tile->setColorType(ETileColorType_BLANK, r.variants[i]);
        // This also writes state_.bird, so the bird ends on the last walked cell. If nothing was
        // walked, it stays where the rules left it.
        placeBird(tile);
    }
    setEnergyBar();
    placeBird(getBirdTile());
    showLanding(r.landing);
    stopStepTimer();
    // A bird still boxed in has ended the game again: its dialog comes back, and no diamond
    // may appear under it.
    if (!state_.ended) {
        startDiamondTimer();
    }
    Player::getInstance()->setHasContinued(true);
}

// --- diamonds and barriers ----------------------------------------------------------------------

void PlayForm::addTrackStep() {
    // Needs state_.left to have been set by jumpToTarget; when no real cell was left there is no
    // step to record.
    if (!map_ || !state_.isCell(state_.left)) {
        return;
    }
    rules::recordStep(state_);
    freshStep();
}

void PlayForm::freshStep() {
    if (!map_) {
        return;
    }
    // Redrawn from nothing, so steps the rules no longer keep lose their track.
    map_->hideAllTracks();
    for (TzTmxTile* tile : tilesAt(state_.steps)) {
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
    // The tile is tested only for being there; the cell that is judged comes from the tag.
    return tile != nullptr && rules::isFreeForPlacement(state_, cellOfTag(tag));
}

void PlayForm::updateGameDiamond(float /*dt*/) {
    if (!map_) {
        return;
    }
    const int cell = rules::dropDiamond(state_, gameDraws());
    // A negative cell means that no diamond was dropped this time.
    if (cell >= 0) {
        map_->showDiamondByTag(tagOfCell(cell));
    }
}

void PlayForm::collectDiamond(TzTmxTile* tile) {
    if (tile == nullptr || !map_) {
        return;
    }
    // The state gives up the diamond at once, while the credit waits for the callback of the
    // hiding below. The screen may be gone by then, so the callback holds it weakly.
    rules::collectDiamond(state_, tile->getCell());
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
        // The amount is drawn only here, so a callback that finds no screen or no menu takes
        // nothing from the random stream.
        menu->showAddDiamondsAnimation(tools().toWorldPoint(play->roleWidget_),
                                       rules::drawDiamondCredit(gameDraws()));
    });
    playSound(RES_SOUND_ID_DIAMOND);
}

const Barrier* PlayForm::barrierRecord(int forScore) const {
    return ItemList::getInstance()->getBarrierByScore(forScore);
}

void PlayForm::updateGameBarrier() {
    const Barrier* record = barrierRecord(state_.score);
    // With a record of every 50 points, 49 since the last barrier stops here and 50 goes on. The
    // chance is drawn only past this test, so earlier calls leave the random stream untouched.
    if (record == nullptr || state_.scoreSinceBarrier < record->getEveryScore()) {
        return;
    }
    if (rules::drawBarrierChance(gameDraws(), record->getRandom())) {
        showBarrier();
    }
}

void PlayForm::showBarrier() {
    if (!map_) {
        return;
    }
    showBarrierPlacement(rules::placeBarrier(state_, gameDraws()));
}

void PlayForm::showBarrierPlacement(const rules::BarrierPlacement& placed) {
    // An attempt and a placement are separate: the rules may have tried without finding a cell,
    // and then tileAt gives null and nothing is drawn.
    if (placed.tried) {
        onBarrierAttempt();
    }
    if (TzTmxTile* tile = tileAt(placed.cell)) {
        tile->setBarrierCount(state_.barriers[static_cast<size_t>(placed.cell)]);
        map_->showBarrierByTag(tile->getTileTag());
    }
}

void PlayForm::placeBarrier(TzTmxTile* tile, int count) {
    if (tile == nullptr || !map_) {
        return;
    }
    rules::putBarrier(state_, tile->getCell(), count);
    tile->setBarrierCount(count);
    map_->showBarrierByTag(tile->getTileTag());
}

void PlayForm::checkBarriers() {
    std::vector<int> group;
    // Turns the tiles gathered by disTile_All back into cells, the form in which the rules take a
    // group.
    for (const TzTmxTile* t : eliminateTiles) {
        group.push_back(t->getCell());
    }
    showBarrierWear(rules::wearBarriers(state_, group));
}

void PlayForm::showBarrierWear(const rules::BarrierWear& wear) {
    if (!map_) {
        return;
    }
    // The state already holds the lowered counts, so they are copied and not reduced a second
    // time.
    for (int cell : wear.worn) {
        if (TzTmxTile* tile = tileAt(cell)) {
            tile->setBarrierCount(state_.barriers[static_cast<size_t>(cell)]);
            map_->showBarrierByTag(tile->getTileTag());
        }
    }
    for (int cell : wear.broken) {
        if (TzTmxTile* barrier = tileAt(cell)) {
            barrier->setBarrierCount(0);
            hideBarrierByTag(barrier->getTileTag());
            addParticleOnWidget(kBarrierBreakParticle, barrier);
        }
    }
}

void PlayForm::hideBarrierByTag(int tag) {
    if (!map_) {
        return;
    }
    map_->hideBarrierByTag(tag, {});
    // Takes the cell out of the rules' list as well as off the board. Erasing a cell that is not
    // listed does nothing, so a repeated call does no harm here.
    std::erase(state_.barrierOrder, cellOfTag(tag));
}

std::vector<int> PlayForm::getRimTileTags(int tag) const {
    // The rules work in cells and the map in tags, which are one higher: tag 21 is cell 20. The
    // tag is converted on the way in and each neighbour on the way out.
    std::vector<int> tags = rules::neighbours(state_, cellOfTag(tag));
    for (int& t : tags) {
        t = tagOfCell(t);
    }
    return tags;
}
