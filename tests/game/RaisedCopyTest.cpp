// The bird drawn above the HUD where it hops into it (once, not twice), but never over a dialog.
#include "play/RaisedCopy.h"

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "support/RenderFixture.h"

namespace {

using testing_support::colorNear;

// Takes the raised nodes out of their place for its drawing, as the game scene does.
class HostScene : public perch::Scene {
public:
    std::shared_ptr<RaisedCopy> copy;
    void visit(perch::Renderer& renderer, const perch::DrawState& parent) override {
        copy->hideOriginals();
        perch::Scene::visit(renderer, parent);
        copy->restoreOriginals();
    }
};

class RaisedCopyTest : public testing_support::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        scene = std::make_shared<HostScene>();
        scene->init();
        // The board with a half-transparent red figure, then a blue HUD plate over the figure.
        board = std::make_shared<perch::Node>();
        board->setPosition({100, 100});
        scene->addChild(board, 1);
        figure = perch::ColorLayer::create({255, 0, 0, 128}, 200, 200);
        figure->setPosition({100, 100});
        board->addChild(figure);
        scene->addChild(perch::ColorLayer::create({0, 0, 255, 255}, 640, 350), 10);
        scene->copy = RaisedCopy::create({figure}, [this] { return shown; });
        scene->addChild(scene->copy, 11);
        stage().replaceScene(scene);
        advance(0.1);
    }
    // The figure's middle, where the plate covers it.
    perch::Color4B middle() { return probe(drawFrame(), {300, 300}); }

    std::shared_ptr<HostScene> scene;
    std::shared_ptr<perch::Node> board;
    std::shared_ptr<perch::Node> figure;
    bool shown = true;
};

const perch::Color4B kPlate{0, 0, 255, 255};
// Half the figure over the plate: drawn once, not once under and once over.
const perch::Color4B kFigureOnce{128, 0, 127, 255};

TEST_F(RaisedCopyTest, TheFigureShowsOnceOverWhatCoversItUnlessADialogIsOpenOrItIsHidden) {
    EXPECT_TRUE(colorNear(middle(), kFigureOnce)) << "drawn above the plate, and only there";
    EXPECT_TRUE(scene->copy->drewLastFrame());
    EXPECT_TRUE(figure->isVisible()) << "back in its place between frames";
    // Where it stands: moving its parent moves the copy too.
    board->setPosition({-300, -300});
    EXPECT_TRUE(colorNear(middle(), kPlate));
    board->setPosition({100, 100});

    shown = false;  // a dialog opened over the screen: the figure is in its own place again
    EXPECT_TRUE(colorNear(middle(), kPlate));
    EXPECT_FALSE(scene->copy->drewLastFrame());
    EXPECT_TRUE(colorNear(probe(drawFrame(), {300, 385}), {128, 0, 0, 255}))
        << "still drawn, once, where the plate does not cover it";
    shown = true;

    board->setVisible(false);  // a hidden parent hides the copy too
    EXPECT_TRUE(colorNear(middle(), kPlate));
    EXPECT_FALSE(scene->copy->drewLastFrame());
    board->setVisible(true);

    figure->removeFromParent();  // gone: nothing left to draw
    figure.reset();
    EXPECT_TRUE(colorNear(middle(), kPlate));
    EXPECT_FALSE(scene->copy->drewLastFrame());
}

}  // namespace
