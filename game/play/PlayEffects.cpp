#include "play/PlayEffects.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "board/TzTmxMap.h"
#include "board/TzTmxTile.h"
#include "engine/actions/Actions.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/Widget.h"

namespace {

// A function-local static, so the switch is shared by all play screens and exists from its first
// use. The teaching flag below works the same way.
bool& enabledFlag() {
    static bool enabled = true;
    return enabled;
}

bool& teachingFlag() {
    static bool teaching = false;
    return teaching;
}

constexpr perch::Color4B kOutline{45, 58, 74, 255};  // the art's navy outline
constexpr perch::Color4B kPointsColour{255, 255, 255, 255};
constexpr perch::Color4B kComboColour{255, 214, 90, 255};
constexpr perch::Color3B kRefusedTint{255, 150, 150};

using perch::EaseType;

perch::FiniteActionPtr eased(EaseType type, perch::FiniteActionPtr inner) {
    return perch::Ease::create(type, std::move(inner));
}

}  // namespace

bool PlayEffects::isEnabled() {
    return enabledFlag();
}

void PlayEffects::setEnabled(bool enabled) {
    enabledFlag() = enabled;
}

bool PlayEffects::isTeachingGame() {
    return teachingFlag();
}

void PlayEffects::setTeachingGame(bool teaching) {
    teachingFlag() = teaching;
}

std::shared_ptr<PlayEffects> PlayEffects::create(TzTmxMap* map, perch::Node* over,
                                                 perch::Widget* score) {
    auto fx = std::make_shared<PlayEffects>();
    // All three are borrowed pointers: the map, the text node and the score label must outlive
    // their use here. Each may be null, and the effects that need it are then left out.
    fx->map_ = map;
    fx->over_ = over;
    fx->score_ = score;
    if (!fx->init()) {
        return nullptr;
    }
    return fx;
}

bool PlayEffects::init() {
    if (!Node::init()) {
        return false;
    }
    setName(kName);
    // Marks get a node of their own so that showMarks can clear them all without removing ghosts
    // still in play. At order 0 they lie under the pop at 1 and the ghosts at 2.
    marks_ = std::make_shared<perch::Node>();
    addChild(marks_, 0);
    scheduleUpdate();
    return true;
}

void PlayEffects::onExit() {
    // The texts live on a node of the screen's; they go with this object.
    if (over_ != nullptr) {
        // Clears everything on that node, so it should hold nothing but these texts, and it must
        // still be alive when this node leaves the scene.
        over_->removeAllChildren();
    }
    Node::onExit();
}

size_t PlayEffects::liveNodeCount() const {
    // marks_ is itself a child and is counted, so the result is 1 when nothing is being shown.
    size_t n = getChildrenCount() + marks_->getChildrenCount();
    if (over_ != nullptr) {
        n += over_->getChildrenCount();
    }
    return n;
}

perch::Vec2 PlayEffects::cellCentre(int cell) const {
    if (map_ == nullptr) {
        return {};
    }
    // Cells count from 0 and tile tags from 1, so cell 0 is tag 1. Without a map or a tile the
    // answer is the origin.
    const TzTmxTile* tile = map_->getTmxTileByTag(cell + 1);
    return tile != nullptr ? tile->getPosition() : perch::Vec2{};
}

void PlayEffects::landed(const rules::Landing& landing, const rules::GameState& state) {
    const char* image = TzTmxTile::imageFor(landing.painted);
    if (image == nullptr || map_ == nullptr) {
        return;
    }
    if (!landing.eliminated) {
        // The painted tile swells and settles: a copy above it, so the tile itself (and where
        // it takes taps) never changes size.
        if (auto pop = perch::Sprite::create(image)) {
            pop->setName(kGhostName);
            pop->setPosition(cellCentre(landing.cell));
            pop->setScale(0.9f);
            addChild(pop, 1);
            pop->runAction(perch::Sequence::create({
                eased(EaseType::QuadOut, perch::ScaleTo::create(0.08f, 1.12f)),
                eased(EaseType::QuadIn, perch::ScaleTo::create(0.1f, 1.0f)),
                perch::RemoveSelf::create(),
            }));
        }
        return;
    }

    // The group is blank in the game already; copies of its tiles pop and fade over the bursts,
    // one after another from the landing tile outwards.
    perch::Vec2 sum;
    const size_t n = landing.group.size();
    for (size_t i = 0; i < n; ++i) {
        const perch::Vec2 at = cellCentre(landing.group[i]);
        sum = sum + at;
        auto ghost = perch::Sprite::create(image);
        if (!ghost) {
            continue;
        }
        ghost->setName(kGhostName);
        ghost->setPosition(at);
        addChild(ghost, 2);
        const float wait = std::min(0.03f * static_cast<float>(i), 0.24f);
        ghost->runAction(perch::Sequence::create({
            perch::Delay::create(wait),
            eased(EaseType::QuadOut, perch::ScaleTo::create(0.09f, 1.18f)),
            perch::Spawn::create({
                eased(EaseType::QuadIn, perch::ScaleTo::create(0.22f, 0.35f)),
                perch::FadeOut::create(0.22f),
            }),
            perch::RemoveSelf::create(),
        }));
    }

    if (over_ != nullptr && n > 0) {
        const perch::Vec2 centre = sum * (1.0f / static_cast<float>(n));
        // Built in two steps: GCC 12 at -O3 warns falsely (-Wrestrict) on "+" + to_string(...).
        std::string caption = "+";
        caption += std::to_string(landing.points);
        // Styled before the text is set, so the caption is rendered (or found rendered) once.
        if (auto points = perch::Label::create("", kFont, 46)) {
            points->setName(kPointsName);
            points->setTextColor(kPointsColour);
            points->enableOutline(kOutline, 4);
            points->setString(caption);
            points->setPosition(centre);
            points->setScale(0.6f);
            over_->addChild(points, 1);
            points->runAction(perch::Sequence::create({
                eased(EaseType::BackOut, perch::ScaleTo::create(0.15f, 1.0f)),
                perch::Spawn::create({
                    eased(EaseType::QuadOut, perch::MoveBy::create(0.75f, {0, 80})),
                    perch::Sequence::create(
                        {perch::Delay::create(0.35f), perch::FadeOut::create(0.4f)}),
                }),
                perch::RemoveSelf::create(),
            }));
        }
        // A flash that grows with the group: three tiles make a small one, a big group a big one.
        if (auto burst = perch::Sprite::create(kBurstImage)) {
            burst->setName(kBurstName);
            burst->setPosition(centre);
            const float grown = burstScale(n);
            burst->setScale(grown * 0.4f);
            addChild(burst, 3);
            burst->runAction(perch::Sequence::create({
                perch::Spawn::create({
                    eased(EaseType::QuadOut, perch::ScaleTo::create(0.32f, grown)),
                    perch::Sequence::create(
                        {perch::Delay::create(0.12f), perch::FadeOut::create(0.26f)}),
                }),
                perch::RemoveSelf::create(),
            }));
        }
        // From the second eliminating landing in a row: the multiplier this one scored with,
        // rising from the group that went, larger the longer the run.
        const int combo = landing.comboBefore + 1;
        if (combo >= 2) {
            if (perch::Node* old = over_->getChildByName(kComboName)) {
                old->removeFromParent();
            }
            // U+00D7, the multiplication sign.
            if (auto banner = perch::Label::create("", kFont, comboFontSize(combo))) {
                banner->setName(kComboName);
                banner->setTextColor(kComboColour);
                banner->enableOutline(kOutline, 5);
                banner->setString("\xC3\x97" + std::to_string(combo));
                const float w = static_cast<float>(state.width) * map_->getMapTileSize().width;
                const float h = static_cast<float>(state.height) * map_->getMapTileSize().height;
                // Above the "+N", or below it near the top, so the HUD never cuts it.
                const float half = banner->getContentSize().width * 0.5f;
                const float x =
                    std::clamp(centre.x, std::min(half, w * 0.5f), std::max(w - half, w * 0.5f));
                const float above = centre.y + kComboLift;
                const float y = above + kComboRoom <= h ? above : centre.y - kComboLift;
                banner->setPosition(x, y);
                banner->setScale(0.2f);
                banner->setRotation(-6.0f);
                over_->addChild(banner, 2);
                banner->runAction(perch::Sequence::create({
                    perch::Spawn::create({
                        eased(EaseType::BackOut, perch::ScaleTo::create(0.28f, 1.0f)),
                        eased(EaseType::QuadOut, perch::MoveBy::create(0.28f, {0, 40})),
                    }),
                    perch::Delay::create(0.45f),
                    perch::Spawn::create({
                        perch::FadeOut::create(0.3f),
                        perch::ScaleTo::create(0.3f, 1.25f),
                        perch::MoveBy::create(0.3f, {0, 30}),
                    }),
                    perch::RemoveSelf::create(),
                }));
            }
        }
    }
}

float PlayEffects::comboFontSize(int combo) {
    return std::min(72.0f + 16.0f * static_cast<float>(std::max(combo, 2) - 2), 150.0f);
}

float PlayEffects::burstScale(size_t groupSize) {
    const float extra = static_cast<float>(groupSize > 3 ? groupSize - 3 : 0);
    return std::min(1.0f + 0.22f * extra, 2.6f);
}

void PlayEffects::writeScore(int value) {
    // Noted even when there is no label to write to, since showScore compares against it and
    // counts from it.
    shownScore_ = value;
    const std::string text = std::to_string(value);
    if (auto* atlas = dynamic_cast<perch::TextAtlas*>(score_)) {
        atlas->setString(text);
    } else if (auto* plain = dynamic_cast<perch::Text*>(score_)) {
        plain->setString(text);
    }
}

void PlayEffects::showScore(int value) {
    if (value > shownScore_) {
        // Counts from what is on show, not from the last target. If the label has reached 30 on
        // its way to 50 and 80 comes in, it runs on from 30 to 80 without a jump.
        scoreFrom_ = shownScore_;
        scoreTo_ = value;
        scoreTime_ = 0;
        counting_ = true;
        return;
    }
    // An equal or lower value, such as the 0 of a fresh game, also stops a count in progress,
    // which would otherwise overwrite it on the next frame.
    counting_ = false;
    writeScore(value);
}

void PlayEffects::refused(TzTmxTile* /*tile*/) {
    // The bird shakes its head: its figure turns about its centre, which moves no hit area.
    perch::Node* parent = getParent();
    perch::Node* role = parent != nullptr ? parent->getChildByName("Panel_Role") : nullptr;
    perch::Node* body = role != nullptr ? role->getChildByName("Img_Role") : nullptr;
    if (body == nullptr) {
        return;
    }
    body->stopActionByTag(kShakeTag);
    body->setRotation(0);
    // A real "no": wide swings that die down, and a blush of red while it lasts.
    body->setColor(kRefusedTint);
    auto shake = perch::Sequence::create({
        perch::RotateBy::create(0.05f, -22.0f),
        perch::RotateBy::create(0.09f, 44.0f),
        perch::RotateBy::create(0.08f, -38.0f),
        perch::RotateBy::create(0.07f, 26.0f),
        perch::RotateBy::create(0.06f, -14.0f),
        perch::RotateBy::create(0.05f, 4.0f),
        perch::Call::createWithNode([](perch::Node* n) {
            n->setRotation(0);
            n->setColor(perch::Color3B::white());
        }),
    });
    shake->setTag(kShakeTag);
    body->runAction(shake);
}

void PlayEffects::playerActed() {
    idle_ = 0;
}

void PlayEffects::followGame(const rules::GameState& state) {
    std::vector<int> want;
    if (!state.ended) {
        want = rules::legalMoves(state);
        // The last way out is shown at once; more than one only while teaching or after a pause.
        if (want.size() != 1 && !teachingFlag() && idle_ < kIdleBeforeMarks) {
            want.clear();
        }
    }
    if (want != markedCells_) {
        showMarks(want, state);
    }
}

void PlayEffects::showMarks(const std::vector<int>& cells, const rules::GameState& /*state*/) {
    marks_->removeAllChildren();
    markedCells_ = cells;
    const bool lastWay = cells.size() == 1;
    for (int cell : cells) {
        auto mark = perch::Sprite::create(lastWay ? kWarnMarkImage : kMarkImage);
        if (!mark) {
            continue;
        }
        mark->setName(kMarkName);
        mark->setPosition(cellCentre(cell));
        mark->setOpacity(0);
        marks_->addChild(mark);
        if (lastWay) {
            // The only way out: it pulses, quick and warm, so it is seen before it is too late.
            mark->runAction(perch::RepeatForever::create(perch::Sequence::create({
                perch::Spawn::create({
                    eased(EaseType::SineInOut, perch::FadeTo::create(0.35f, 255)),
                    eased(EaseType::SineInOut, perch::ScaleTo::create(0.35f, 1.08f)),
                }),
                perch::Spawn::create({
                    eased(EaseType::SineInOut, perch::FadeTo::create(0.35f, 190)),
                    eased(EaseType::SineInOut, perch::ScaleTo::create(0.35f, 0.94f)),
                }),
            })));
            continue;
        }
        // Fades in, then breathes gently: there, but not louder than the tiles.
        mark->runAction(perch::RepeatForever::create(perch::Sequence::create({
            eased(EaseType::SineInOut, perch::FadeTo::create(0.7f, 210)),
            eased(EaseType::SineInOut, perch::FadeTo::create(0.7f, 110)),
        })));
    }
}

void PlayEffects::update(float dt) {
    // Added before followGame reads it, so the marks come in the very frame that completes the
    // pause.
    idle_ += dt;
    if (followed_ != nullptr) {
        followGame(*followed_);
    }
    if (counting_) {
        scoreTime_ += dt;
        // Capped at 1 so that a long frame cannot overshoot and the last value written is exactly
        // scoreTo_.
        const float t = std::min(scoreTime_ / kScoreCountTime, 1.0f);
        // Fast at first, then slowing. Halfway through the time, t = 0.5 gives 0.75, so a count
        // from 10 to 50 already shows 40.
        const float eased = 1.0f - (1.0f - t) * (1.0f - t);
        writeScore(scoreFrom_ + static_cast<int>(std::lround(
                                    static_cast<float>(scoreTo_ - scoreFrom_) * eased)));
        if (t >= 1.0f) {
            counting_ = false;
        }
    }
}
