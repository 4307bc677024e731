// The bird drawn a second time above the HUD where it hops into it, but never over a dialog.
#include "play/RaisedCopy.h"

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "support/RenderFixture.h"

namespace {

using testing_support::colorNear;

class RaisedCopyTest : public testing_support::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        scene = perch::Scene::create();
        // The board with a red figure on it, then a blue HUD plate drawn over the figure.
        board = std::make_shared<perch::Node>();
        board->setPosition({100, 100});
        scene->addChild(board, 1);
        figure = perch::ColorLayer::create({230, 40, 40, 255}, 200, 200);
        figure->setPosition({100, 100});
        board->addChild(figure);
        scene->addChild(perch::ColorLayer::create({40, 40, 230, 255}, 640, 500), 10);
        copy = RaisedCopy::create(figure, [this] { return shown; });
        scene->addChild(copy, 11);
        stage().replaceScene(scene);
        advance(0.1);
    }
    // The figure's middle, where the plate covers it.
    perch::Color4B middle() { return probe(drawFrame(), {300, 300}); }

    std::shared_ptr<perch::Scene> scene;
    std::shared_ptr<perch::Node> board;
    std::shared_ptr<perch::Node> figure;
    std::shared_ptr<RaisedCopy> copy;
    bool shown = true;
};

TEST_F(RaisedCopyTest, TheFigureShowsOverWhatCoversItUnlessADialogIsOpenOrItIsHidden) {
    EXPECT_TRUE(colorNear(middle(), {230, 40, 40, 255})) << "drawn again, above the plate";
    EXPECT_TRUE(copy->drewLastFrame());
    // Where it stands: moving its parent moves the copy too.
    board->setPosition({-300, -300});
    EXPECT_TRUE(colorNear(middle(), {40, 40, 230, 255}));
    board->setPosition({100, 100});

    shown = false;  // a dialog opened over the screen
    EXPECT_TRUE(colorNear(middle(), {40, 40, 230, 255}));
    EXPECT_FALSE(copy->drewLastFrame());
    shown = true;

    board->setVisible(false);  // a hidden parent hides the copy too
    EXPECT_TRUE(colorNear(middle(), {40, 40, 230, 255}));
    EXPECT_FALSE(copy->drewLastFrame());
    board->setVisible(true);

    figure->removeFromParent();  // gone: nothing left to draw
    figure.reset();
    EXPECT_TRUE(colorNear(middle(), {40, 40, 230, 255}));
    EXPECT_FALSE(copy->drewLastFrame());
}

}  // namespace
