#include "automation/ShopAutomation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "automation/Console.h"
#include "automation/SavedKeys.h"
#include "automation/SceneSearch.h"
#include "dialogs/BuySuccessForm.h"
#include "dialogs/ShopForm.h"
#include "engine/core/Node.h"
#include "engine/core/NumberParser.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/NotificationCenter.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "forms/AlertDialog.h"
#include "util/GTools.h"
#include "util/NotificationNames.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
// How far the finger moves in one frame of a drag, in points: a brisk but ordinary swipe.
constexpr float kDragStep = 12.0f;
// Frames the finger rests before it lets go, so the list stops where it was dragged to
// (the list throws with the speed of the last 0.1 s).
constexpr int kRestFrames = 8;
// A drag never needs more frames than this; past it the row cannot be brought into view.
constexpr int kMaxDragFrames = 2000;
// Nor more strokes than this: each travels most of the list's length, so a few cross any shop.
constexpr int kMaxPasses = 30;
// Frames a list may take to spring back after a stroke past its end.
constexpr int kSettleFrames = 120;

bool shown(const perch::Widget* w) {
    return w != nullptr && w->isVisible();
}

void writeShop(JsonWriter& w, const ShopForm& shop) {
    w.StartObject();
    w.Key("selected");
    w.Int(shop.getSelectedItemID());
    w.Key("rows");
    w.StartArray();
    for (int id : shop.getRowIds()) {
        w.Int(id);
    }
    w.EndArray();
    w.Key("framed");
    w.StartArray();
    for (int id : shop.getRowIds()) {
        if (shown(GTools::getInstance()->getWidget(shop.getRow(id), "Img_SelBox"))) {
            w.Int(id);
        }
    }
    w.EndArray();
    for (auto [field, widget] : {std::pair{"buy", "Btn_Buy"},
                                 {"play", "Btn_Play"},
                                 {"flag", "Img_Flag"},
                                 {"price", "Img_Pricebg"}}) {
        w.Key(field);
        w.Bool(shown(shop.getDetailWidget(widget)));
    }
    w.Key("priceText");
    w.String(GTools::getInstance()->getWidgetText(shop.getDetailWidget("Txt_Price")).c_str());
    w.EndObject();
}

perch::Rect worldRect(perch::Node* node) {
    return GTools::getInstance()->toWorldRect(node);
}

// How far (in points, along the list) the row lies outside the list: positive when it must
// come towards the start (later in the list), negative towards the end, 0 when fully in view.
float outOfView(perch::ListView& list, perch::Widget& row) {
    const perch::Rect view = worldRect(&list);
    const perch::Rect r = worldRect(&row);
    const float eps = 0.5f;
    if (list.getDirection() == perch::ListView::Direction::Horizontal) {
        if (r.maxX() > view.maxX() + eps) {
            return r.maxX() - view.maxX();
        }
        if (r.minX() < view.minX() - eps) {
            return r.minX() - view.minX();
        }
        return 0;
    }
    // Vertical lists run top to bottom: a row below the view is later in the list.
    if (r.minY() < view.minY() - eps) {
        return view.minY() - r.minY();
    }
    if (r.maxY() > view.maxY() + eps) {
        return view.maxY() - r.maxY();
    }
    return 0;
}

// What tapItem works on, held for the whole command: its frames run timers, notifications and
// relayouts that may close the shop or replace the scene, and the nodes must outlive that.
struct ShopRow {
    std::shared_ptr<ShopForm> shop;
    std::shared_ptr<perch::ListView> list;
    std::shared_ptr<perch::Widget> row;

    // The shop is still open and the row still in its list.
    bool stillThere() const {
        return shop->isRunning() && list->isRunning() && row->isRunning() &&
               !perch::Stage::current().hasEnded();
    }
};

enum class Drag { InView, CannotReach, ShopClosed };

// Drags the list with a finger, as a player would, until the row is fully in view.
Drag dragIntoView(Console& console, const ShopRow& target) {
    perch::ListView& list = *target.list;
    perch::Widget& row = *target.row;
    auto& events = perch::Stage::current().events();
    const bool horizontal = list.getDirection() == perch::ListView::Direction::Horizontal;
    const perch::Rect view = worldRect(&list);
    // A row longer than the list never fits wholly inside it, however the list is dragged.
    const perch::Rect r = worldRect(&row);
    if ((horizontal ? r.size.width - view.size.width : r.size.height - view.size.height) > 0.5f) {
        return Drag::CannotReach;
    }
    // One frame; false once the shop has gone.
    auto frame = [&] {
        console.advance(kFrame);
        return target.stillThere();
    };
    int frames = 0;
    for (int pass = 0; pass < kMaxPasses && std::fabs(outOfView(list, row)) > 0; ++pass) {
        const float need = outOfView(list, row);
        // Later rows come into view when the finger moves left (or up); it starts at the far
        // side so it has room to travel.
        const float dir = need > 0 ? -1.0f : 1.0f;
        perch::Vec2 p(view.origin.x + view.size.width / 2, view.origin.y + view.size.height / 2);
        if (horizontal) {
            p.x = view.origin.x + view.size.width * (dir < 0 ? 0.85f : 0.15f);
        } else {
            p.y = view.origin.y + view.size.height * (dir < 0 ? 0.15f : 0.85f);
        }
        const float room = (horizontal ? view.size.width : view.size.height) * 0.7f;
        const float before = list.getScrollOffset();
        events.queueTouch(perch::TouchPhase::Began, 0, p);
        if (!frame()) {
            return Drag::ShopClosed;
        }
        // Past the drag threshold first; then as far as the row needs, or the finger's room.
        float travelled = 0;
        while (travelled < room && frames < kMaxDragFrames) {
            float step = kDragStep;
            if (list.isDragging()) {
                const float left = std::fabs(outOfView(list, row));
                if (left <= 0) {
                    break;
                }
                step = std::min(step, left);
            }
            travelled += step;
            if (horizontal) {
                p.x += dir * step;
            } else {
                p.y -= dir * step;
            }
            events.queueTouch(perch::TouchPhase::Moved, 0, p);
            ++frames;
            if (!frame()) {
                return Drag::ShopClosed;
            }
        }
        for (int i = 0; i < kRestFrames; ++i) {
            if (!frame()) {
                return Drag::ShopClosed;
            }
        }
        events.queueTouch(perch::TouchPhase::Ended, 0, p);
        if (!frame()) {
            return Drag::ShopClosed;
        }
        // Let a spring back (dragged past an end) settle.
        for (int i = 0; i < kSettleFrames && list.isScrolling(); ++i) {
            if (!frame()) {
                return Drag::ShopClosed;
            }
        }
        if (list.getScrollOffset() == before || frames >= kMaxDragFrames) {
            break;
        }
    }
    return std::fabs(outOfView(list, row)) <= 0 ? Drag::InView : Drag::CannotReach;
}

std::string tapItem(Console& console, const std::string& idText) {
    int id = 0;
    if (!perch::parseWholeNumber(idText, id)) {
        return "usage: tap item:ID (a bird's id)";
    }
    ShopForm* shop = topmostInRunningScene<ShopForm>();
    if (shop == nullptr) {
        return "no shop is open";
    }
    perch::Widget* row = shop->getRow(id);
    perch::ListView* list = shop->getItemListView();
    if (row == nullptr || list == nullptr) {
        return "the shop has no row for item " + idText;
    }
    const ShopRow target{shop->selfAs<ShopForm>(), list->selfAs<perch::ListView>(),
                         row->selfAs<perch::Widget>()};
    switch (dragIntoView(console, target)) {
        case Drag::InView:
            break;
        case Drag::CannotReach:
            return "the shop's list cannot bring item " + idText + " into view";
        case Drag::ShopClosed:
            return "the shop closed while item " + idText + " was being brought into view";
    }
    console.tapAt(Console::centreOf(target.row.get()));
    return "";
}

bool wheelNumber(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto r = perch::parseNumber(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

}  // namespace

void registerShopAutomation(Console& console) {
    // The mouse wheel over a list: as the desktop's wheel delivers it, then a frame.
    console.addCommand("wheel", [&console](const std::vector<std::string>& a) -> std::string {
        constexpr const char* kUsage = "usage: wheel X Y NOTCHES | wheel NAME NOTCHES";
        double notches = 0;
        perch::Vec2 at;
        if (a.size() == 3) {
            double x = 0;
            double y = 0;
            if (!wheelNumber(a[0], x) || !wheelNumber(a[1], y) || std::fabs(x) > 1e6 ||
                std::fabs(y) > 1e6) {
                return kUsage;
            }
            at = {static_cast<float>(x), static_cast<float>(y)};
        } else if (a.size() == 2) {
            perch::Node* node = Console::findTopmost(a[0]);
            if (node == nullptr) {
                return "no visible widget named '" + a[0] + "'";
            }
            at = Console::centreOf(node);
        } else {
            return kUsage;
        }
        if (!wheelNumber(a.back(), notches) || std::fabs(notches) > 1000) {
            return kUsage;
        }
        perch::Stage::current().events().queueWheel(at, static_cast<float>(notches));
        console.advance(1.0 / 60.0);
        return "";
    });
    console.addCommand("save", [](const std::vector<std::string>& a) -> std::string {
        if (a.size() != 2) {
            return "usage: save KEY VALUE";
        }
        std::string error = writeSavedValue(a[0], a[1]);
        if (error.empty()) {
            // Open screens show the new value, as they would after any change of the game's.
            perch::NotificationCenter::instance().postNotification(ENotify_Refresh);
        }
        return error;
    });

    Console::Command tap = console.command("tap");
    console.addCommand("tap", [&console, tap](const std::vector<std::string>& a) -> std::string {
        const std::string prefix = "item:";
        if (a.size() == 1 && a[0].rfind(prefix, 0) == 0) {
            return tapItem(console, a[0].substr(prefix.size()));
        }
        return tap ? tap(a) : "usage: tap X Y | tap NAME | tap item:ID";
    });

    console.addStateField("shop", [](JsonWriter& w) {
        if (const ShopForm* shop = topmostInRunningScene<ShopForm>()) {
            writeShop(w, *shop);
        } else {
            w.Null();
        }
    });
    console.addStateField("alert", [](JsonWriter& w) {
        if (const AlertDialog* alert = topmostInRunningScene<AlertDialog>()) {
            w.StartObject();
            w.Key("message");
            w.Int(alert->getMsgID());
            w.Key("okMode");
            w.Bool(alert->getIsOkMode() != 0);
            w.EndObject();
        } else {
            w.Null();
        }
    });
    console.addStateField("confirm", [](JsonWriter& w) {
        if (const BuySuccessForm* popup = topmostInRunningScene<BuySuccessForm>()) {
            w.StartObject();
            w.Key("icon");
            w.String(popup->getIcon().c_str());
            w.Key("number");
            w.Int(popup->getNumber());
            w.Key("countShown");
            w.Bool(popup->getCountText() != nullptr);
            w.EndObject();
        } else {
            w.Null();
        }
    });
    console.addStateField("figure", [](JsonWriter& w) {
        // The bird figure on the board, as the play screen loaded it.
        auto* body = dynamic_cast<perch::ImageView*>(Console::findTopmost("Img_Role"));
        if (body != nullptr) {
            w.String(body->getTexturePath().c_str());
        } else {
            w.Null();
        }
    });
}
