#include "util/GTools.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/ScreenMetrics.h"
#include "engine/core/Node.h"
#include "engine/core/Stage.h"
#include "engine/platform/Language.h"
#include "engine/platform/WallClock.h"

namespace {
GTools* g_tools = nullptr;
}

GTools* GTools::getInstance() {
    if (g_tools == nullptr) {
        g_tools = new (std::nothrow) GTools();
    }
    return g_tools;
}

int64_t GTools::currentMachineTime() const {
    return perch::WallClock::now();
}

std::string GTools::intToTime(int seconds) const {
    const int minutes = (seconds / 60) % 60;
    const int secs = seconds % 60;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", minutes, secs);
    return buf;
}

int GTools::random(int min, int count) const {
    // A count of 0 or less would divide by zero; there is then only one possible value.
    if (count <= 0) {
        return min;
    }
    return min + std::rand() % count;
}

void GTools::applyLayoutCodes(perch::Node* node, const std::vector<int>& codes) const {
    if (node == nullptr) {
        return;
    }
    const perch::Size win = perch::Stage::current().getWinSize();
    const float w = win.width;
    const float h = win.height;
    auto keepTop = [&] { node->setPositionY(h - (960.0f - node->getPositionY())); };
    auto keepRight = [&] { node->setPositionX(w - (640.0f - node->getPositionX())); };
    for (int code : codes) {
        if (code <= 0) {
            break;
        }
        switch (code) {
            case 1:
                keepTop();
                break;
            case 2:
            case 3:
                break;  // distances to the bottom and left edges are kept as they are
            case 4:
                keepRight();
                break;
            case 5:
                node->setPosition(w / 2, h / 2);
                break;
            case 6:
                node->setPositionX(w / 2);
                break;
            case 7:
                node->setPositionY(h / 2);
                break;
            case 8:
                node->setPositionX(w / 2);
                keepTop();
                break;
            case 9:
                node->setPositionX(w / 2);
                break;
            case 10:
                node->setPositionY(h / 2);
                break;
            case 11:
                node->setPositionY(h / 2);
                keepRight();
                break;
            case 12:
                node->setScaleX(node->getScaleX() * GAME_SCALE_X);
                node->setScaleY(node->getScaleY() * GAME_SCALE_Y);
                break;
            case 13:
                node->setScaleX(node->getScaleX() * GAME_SCALE_X);
                break;
            case 14:
                node->setScaleY(node->getScaleY() * GAME_SCALE_Y);
                break;
            case 15:
                node->setPosition(node->getPositionX() * GAME_SCALE_X,
                                  node->getPositionY() * GAME_SCALE_Y);
                break;
            case 16: {
                const perch::Size s = node->getContentSize();
                node->setContentSize({s.width * GAME_SCALE_X, s.height * GAME_SCALE_Y});
                break;
            }
            default:
                break;  // unknown codes are skipped
        }
    }
}

perch::Vec2 GTools::toWorldPoint(perch::Node* node) const {
    if (node == nullptr) {
        return {};
    }
    perch::Node* parent = node->getParent();
    return parent != nullptr ? parent->convertToWorldSpace(node->getPosition())
                             : node->getPosition();
}

perch::Rect GTools::toWorldRect(perch::Node* node) const {
    if (node == nullptr) {
        return {};
    }
    perch::Rect box = node->getBoundingBox();
    if (perch::Node* parent = node->getParent()) {
        box.origin = parent->convertToWorldSpace(box.origin);
    }
    return box;
}

int GTools::getCurrentSysLanguage() const {
    return static_cast<int>(perch::currentLanguage());
}
