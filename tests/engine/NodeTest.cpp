/*
 * Exercises the scene tree on small hand-built trees: child order, lookup, parenting, coordinate
 * transforms, cascading colour, enter and exit, and removal. The stage fixture supplies a running
 * scene, and tests that need time or drawing step it with frames or advance. Where order matters,
 * one-letter node names are strung together, so that a whole walk compares as one short string. A
 * capturing renderer stands in for the real one to show which colours reach drawing. The last test
 * changes the tree in the middle of a walk and compares that frame with the next.
 */
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "support/StageFixture.h"

using namespace perch;

namespace {

using Nodes = testing_support::StageFixture;

// The z-order is set while the node has no parent, so addChild without a z argument can be tested
// with the node's own value.
std::shared_ptr<Node> named(const std::string& name, int z = 0) {
    auto n = Node::create();
    n->setName(name);
    n->setLocalZOrder(z);
    return n;
}

// Reads the children in their stored order. One-letter names keep the result unambiguous.
std::string childNames(const Node& parent) {
    std::string s;
    for (const auto& c : parent.getChildren()) {
        s += c->getName();
    }
    return s;
}

TEST_F(Nodes, ChildrenSortByZThenArrival) {
    auto parent = Node::create();
    parent->addChild(named("a"), 0);
    parent->addChild(named("b"), -1);
    parent->addChild(named("c"), 0);
    parent->addChild(named("d"), 2);
    parent->addChild(named("e", 0));
    parent->addChild(named("f"), -1);
    // Grouped by z, each group in order of arrival: b and f at -1, then a, c and e at 0, then d at
    // 2. The node e is added without a z and lands in the group of its own value.
    EXPECT_EQ(childNames(*parent), "bfaced");
    parent->getChildByName("a")->setLocalZOrder(2);
    EXPECT_EQ(childNames(*parent), "bfceda") << "a re-ordered node arrives last among its z";
    parent->getChildByName("c")->setLocalZOrder(0);
    EXPECT_EQ(childNames(*parent), "bfceda") << "an unchanged z keeps its place";

    // Drawing: children below zero, the node itself, then the rest.
    std::string drawn;
    parent->setName("P");
    // The callback sees the parent as well as its children, and P falls between the negative group
    // and the rest.
    parent->walkDrawOrder([&](Node& n) { drawn += n.getName(); });
    EXPECT_EQ(drawn, "bfPceda");
}

TEST_F(Nodes, LookupByTagNameAndDepthFirst) {
    auto root = named("root");
    auto a = named("a");
    auto deep = named("x");
    // The arguments are the child, its z-order and its tag. The two nodes named x lie at different
    // depths, so the two kinds of lookup give different answers.
    a->addChild(deep, 0, 5);
    root->addChild(a, 0, 1);
    auto shallow = named("x");
    root->addChild(shallow, 0, 2);
    EXPECT_EQ(root->getChildByTag(1), a.get());
    EXPECT_EQ(root->getChildByTag(5), nullptr) << "direct children only";
    EXPECT_EQ(root->getChildByName("x"), shallow.get());
    EXPECT_EQ(root->findByName("x"), deep.get()) << "depth first, first match";
    // findByName starts with the node it is called on, unlike getChildByName, which looks at
    // direct children.
    EXPECT_EQ(root->findByName("root"), root.get());
    EXPECT_EQ(root->findByName("nothing"), nullptr);
    // A string as the third argument sets the name, replacing the "n" given before.
    root->addChild(named("n"), 0, "renamed");
    EXPECT_NE(root->getChildByName("renamed"), nullptr);
    root->removeChildByTag(2);
    // The shallow x is gone, and the deep one under a does not count as a direct child.
    EXPECT_EQ(root->getChildByName("x"), nullptr);
}

TEST_F(Nodes, RefusesASecondParentAndCycles) {
    auto a = Node::create();
    auto b = Node::create();
    auto c = Node::create();
    a->addChild(b);
    b->addChild(c);
    // After a holds b and b holds c, three additions must be refused: a under its own grandchild,
    // a under itself, and b under the scene while it still has a parent. Either loop would make
    // walks endless and, with shared ownership, keep the nodes alive for good.
    c->addChild(a);
    a->addChild(a);
    scene->addChild(b);
    EXPECT_EQ(c->getChildrenCount(), 0u);
    EXPECT_EQ(a->getChildrenCount(), 1u);
    // A refused addition leaves the existing parent in place; the node is not moved over.
    EXPECT_EQ(b->getParent(), a.get());
    // A null child is ignored and does not end up as an empty entry.
    a->addChild(nullptr);
    EXPECT_EQ(a->getChildrenCount(), 1u);
}

// The defaults describe a node that changes nothing, so a table row names just the values it
// needs. Those names must follow the order of declaration here, so reordering the members breaks
// the rows that set several of them.
struct Link {
    Vec2 position{};
    Vec2 anchor{};
    Size size{};
    float scaleX = 1, scaleY = 1, rotation = 0;
};

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct SpaceCase {
    std::string name;
    std::vector<Link> chain;  // outermost first; the point is in the innermost node
    Vec2 local;
    Vec2 world;
};

class SpaceConversion : public testing_support::StageFixture,
                        public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(SpaceConversion, ThroughEveryParent) {
    const SpaceCase& c = GetParam();
    Node* parent = scene.get();
    std::shared_ptr<Node> inner;
    for (const Link& s : c.chain) {
        inner = Node::create();
        inner->setPosition(s.position);
        inner->setAnchorPoint(s.anchor);
        inner->setContentSize(s.size);
        inner->setScaleX(s.scaleX);
        inner->setScaleY(s.scaleY);
        inner->setRotation(s.rotation);
        // Each node goes under the one before it, starting at the scene. The inner variable is
        // reassigned in each round, so the outer nodes live on through the tree alone.
        parent->addChild(inner);
        parent = inner.get();
    }
    const Vec2 w = inner->convertToWorldSpace(c.local);
    EXPECT_NEAR(w.x, c.world.x, 1e-3);
    EXPECT_NEAR(w.y, c.world.y, 1e-3);
    // Converts the expected world point back, not the computed one, so that matching errors in the
    // two directions cannot cancel out.
    const Vec2 back = inner->convertToNodeSpace(c.world);
    EXPECT_NEAR(back.x, c.local.x, 1e-3);
    EXPECT_NEAR(back.y, c.local.y, 1e-3);
}

// The order is: subtract the anchor, scale, turn, then add the position, from the innermost node
// outwards. In AnchorScaleAndTurn the child's corner lands at 40, 20 in the parent. Less the
// anchor of 20, 10 that is 20, 10; scaling x by 2 gives 40, 10; a clockwise quarter turn gives 10,
// -40; adding 200, 300 gives 210, 260. Turning before scaling would give 220, 280.
INSTANTIATE_TEST_SUITE_P(
    Table, SpaceConversion,
    ::testing::Values(
        SpaceCase{
            "Translation", {{.position = {100, 200}}, {.position = {10, 20}}}, {1, 2}, {111, 222}},
        // Clockwise on screen with y up: the child's +x points down, its +y to the right.
        SpaceCase{"ParentTurnedClockwise",
                  {{.position = {100, 100}, .rotation = 90}, {.position = {10, 0}}},
                  {0, 0},
                  {100, 90}},
        SpaceCase{"TurnedClockwiseUpPointsRight",
                  {{.position = {100, 100}, .rotation = 90}},
                  {0, 10},
                  {110, 100}},
        SpaceCase{
            "ScaledParentAndChild",
            {{.position = {100, 100}, .scaleX = 2, .scaleY = 2}, {.position = {5, 5}, .scaleY = 3}},
            {1, 1},
            {112, 116}},
        SpaceCase{
            "AnchoredHalfTurn",
            {{.position = {320, 480}, .anchor = {0.5f, 0.5f}, .size = {100, 50}, .rotation = 180}},
            {0, 0},
            {370, 505}},
        SpaceCase{"ThreeLevels",
                  {{.scaleX = 0.5f, .scaleY = 0.5f},
                   {.position = {100, 0}, .rotation = -90},
                   {.position = {0, 20}, .scaleX = 2, .scaleY = 2}},
                  {5, 0},
                  {40, 5}},
        SpaceCase{"AnchorScaleAndTurn",
                  {{.position = {200, 300},
                    .anchor = {0.5f, 0.5f},
                    .size = {40, 20},
                    .scaleX = 2,
                    .rotation = 90},
                   {.position = {40, 20}, .anchor = {1, 1}, .size = {10, 10}}},
                  {10, 10},
                  {210, 260}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Nodes, BoundingBoxInParentSpace) {
    auto n = Node::create();
    n->setContentSize({40, 20});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(100, 100);
    n->setRotation(90);
    n->setScale(2);
    // Scaled by 2 the node is 80 by 40, and the quarter turn makes that 40 by 80. Centred on 100,
    // 100 it spans 80 to 120 across and 60 to 140 up.
    const Rect box = n->getBoundingBox();
    EXPECT_NEAR(box.minX(), 80, 1e-3);
    EXPECT_NEAR(box.minY(), 60, 1e-3);
    EXPECT_NEAR(box.size.width, 40, 1e-3);
    EXPECT_NEAR(box.size.height, 80, 1e-3);
}

// The transform is remembered between frames: every setter must make it follow, however many
// times it was asked for in between.
TEST_F(Nodes, TheTransformFollowsEveryChange) {
    struct Case {
        const char* what;
        std::function<void(Node&)> change;
    };
    const Case cases[] = {
        {"position", [](Node& n) { n.setPosition(7, -3); }},
        {"anchor",
         [](Node& n) {
             n.setAnchorPoint({0.25f, 1});
         }},
        {"size under an anchor",
         [](Node& n) {
             // Size enters the transform through the anchor offset. With an anchor of 0, 0 this
             // change would leave the transform as it was, which is why the starting node has its
             // anchor in the middle.
             n.setContentSize({64, 8});
         }},
        {"scale x", [](Node& n) { n.setScaleX(3); }},
        {"scale y", [](Node& n) { n.setScaleY(-1); }},
        {"scale", [](Node& n) { n.setScale(0.5f); }},
        {"rotation", [](Node& n) { n.setRotation(33); }},
    };
    // Starts with a size, a centred anchor and a slight turn, so that each change in the table
    // alters at least one number of the transform.
    const auto fresh = [] {
        auto n = Node::create();
        n->setContentSize({40, 20});
        n->setAnchorPoint({0.5f, 0.5f});
        n->setPosition(100, 100);
        n->setRotation(10);
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto kept = fresh();
        (void)kept->nodeToParentTransform();  // remembered now
        c.change(*kept);
        // The second node gets the same change without having been asked for its transform first.
        // If a setter failed to discard the remembered value, the two would differ.
        auto made = fresh();
        c.change(*made);
        const Affine a = kept->nodeToParentTransform();
        const Affine b = made->nodeToParentTransform();
        EXPECT_FLOAT_EQ(a.a, b.a);
        EXPECT_FLOAT_EQ(a.b, b.b);
        EXPECT_FLOAT_EQ(a.c, b.c);
        EXPECT_FLOAT_EQ(a.d, b.d);
        EXPECT_FLOAT_EQ(a.tx, b.tx);
        EXPECT_FLOAT_EQ(a.ty, b.ty);
        // Guards the comparison above: a change that altered nothing would make the two nodes
        // agree without proving anything.
        const Affine before = fresh()->nodeToParentTransform();
        EXPECT_FALSE(a.a == before.a && a.b == before.b && a.c == before.c && a.d == before.d &&
                     a.tx == before.tx && a.ty == before.ty);
    }
}

// Records one colour for each draw call and draws nothing.
class CapturingRenderer : public Renderer {
public:
    void beginFrame(const perch::Size& /*designSize*/) override {}
    void endFrame() override {}
    // The first vertex speaks for the whole call, which suits the single-coloured layers used
    // here. A call must bring at least one vertex.
    void drawTriangles(const Texture*, const Vertex* v, int, const int*, int, BlendMode) override {
        colors.push_back(v[0].color);
    }
    std::vector<Color4B> colors;
};

TEST_F(Nodes, OpacityAndTintCascadeAsDrawn) {
    auto outer = ColorLayer::create({200, 255, 100, 128}, 10, 10);
    auto inner = ColorLayer::create({200, 128, 255, 255}, 10, 10);
    inner->setOpacity(128);
    outer->addChild(inner);
    scene->addChild(outer);
    // Opacities multiply as fractions of 255: 128 x 128 / 255 is about 64. Colours do so for each
    // channel, so red is 200 x 200 / 255, rounded to 157, green stays 128 and blue becomes 100.
    EXPECT_EQ(inner->getDisplayedOpacity(), 64);
    EXPECT_EQ(inner->getDisplayedColor(), (Color3B{157, 128, 100}));
    EXPECT_EQ(outer->getDisplayedColor(), (Color3B{200, 255, 100}));
    scene->setOpacity(0);
    EXPECT_EQ(inner->getDisplayedOpacity(), 0);
    // Put back before drawing, so the captured frame shows the 64 worked out above and not 0.
    scene->setOpacity(255);

    CapturingRenderer r;
    stage().setRenderer(&r);
    frames(1);
    // The renderer lives on this test's stack, so it is detached before the assertions, which may
    // leave early.
    stage().setRenderer(nullptr);
    // One call for each layer, parent first, so the inner layer is entry 1.
    ASSERT_EQ(r.colors.size(), 2u);
    EXPECT_EQ(r.colors[1], (Color4B{157, 128, 100, 64})) << "drawn as displayed";

    // Invisible parts of the tree draw nothing and are not visible in the tree.
    outer->setVisible(false);
    EXPECT_FALSE(inner->isVisibleInTree());
    // Hiding a parent leaves the child's own flag alone, so showing the parent again brings the
    // child back as it was.
    EXPECT_TRUE(inner->isVisible());
    r.colors.clear();
    stage().setRenderer(&r);
    frames(1);
    stage().setRenderer(nullptr);
    EXPECT_TRUE(r.colors.empty());
}

// Shares its log, which may outlive the test body: the stage exits the scene at tear-down.
class EnterExitLog : public Node {
public:
    using Log = std::shared_ptr<std::vector<std::string>>;
    explicit EnterExitLog(Log log) : log_(std::move(log)) {}
    // Logs after the base call, which enters the children. That is why "enter c" comes before
    // "enter p" in the expected log.
    void onEnter() override {
        Node::onEnter();
        log_->push_back("enter " + getName());
    }
    // Logs before the base call, so a parent's exit is written ahead of its children's, the
    // reverse of entering.
    void onExit() override {
        log_->push_back("exit " + getName());
        Node::onExit();
    }

private:
    Log log_;
};

TEST_F(Nodes, EnterAndExitFollowTheRunningScene) {
    auto log = std::make_shared<std::vector<std::string>>();
    auto parent = std::make_shared<EnterExitLog>(log);
    parent->setName("p");
    auto child = std::make_shared<EnterExitLog>(log);
    child->setName("c");
    parent->addChild(child);
    EXPECT_TRUE(log->empty()) << "not on stage";
    scene->addChild(parent);
    EXPECT_TRUE(child->isRunning());
    parent->removeFromParent();
    EXPECT_FALSE(child->isRunning());
    auto other = Scene::create();
    // This works because the node was taken out of the first scene above; a node that still has a
    // parent is refused.
    other->addChild(parent);
    EXPECT_FALSE(parent->isRunning()) << "a scene that is not running";
    // The log is read right after this call with no frame run in between, so the new scene has to
    // be entered within the call itself.
    stage().replaceScene(other);
    EXPECT_EQ(*log, (std::vector<std::string>{"enter c", "enter p", "exit p", "exit c", "enter c",
                                              "enter p"}));
}

TEST_F(Nodes, RemoveAllChildrenCleansThemUp) {
    auto parent = Node::create();
    scene->addChild(parent);
    int fired = 0;
    for (int i = 0; i < 3; ++i) {
        auto c = Node::create();
        parent->addChild(c);
        // Each child has a callback due after 0.1 seconds, which would raise the count if its
        // action survived the removal.
        c->runAction(Sequence::create({Delay::create(0.1f), Call::create([&] { ++fired; })}));
    }
    // A shared copy keeps the first child alive, so its state can be inspected after the parent
    // lets go.
    auto kept = parent->getChildren().front();
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_FALSE(kept->isRunning());
    // Runs far past the 0.1 second delay, so a leftover action would have had time to fire.
    advance(1.0);
    EXPECT_EQ(fired, 0);
}

TEST_F(Nodes, AnActionOutlivingItsNodeForgetsIt) {
    // Held outside the block below, so that the action outlives the node it runs on.
    auto move = MoveBy::create(1.0f, {10, 0});
    {
        auto node = Node::create();
        scene->addChild(node);
        node->runAction(move);
        frames(1);
        EXPECT_EQ(move->getTarget(), node.get());
        node->removeFromParent(false);
    }
    // The last owner of the node ended with the block, so the action must report null here and not
    // a pointer to a freed node.
    EXPECT_EQ(move->getTarget(), nullptr);
}

}  // namespace

namespace {

// A node that records its drawing by name and may change the tree while it draws.
class DrawHook : public Node {
public:
    std::function<void(DrawHook&)> onDraw;
    std::shared_ptr<std::string> drawn;
    void draw(Renderer& /*renderer*/, const DrawState& /*state*/) override {
        *drawn += getName();
        if (onDraw) {
            // The hook is moved to a local before it runs, because it may remove the very node
            // that stores it. A function must not be destroyed while it is executing.
            auto once = std::move(onDraw);
            // A moved-from std::function may still hold something, so it is emptied by hand. This
            // keeps the hook from running again in the second frame.
            onDraw = nullptr;
            once(*this);
        }
    }
};

}  // namespace

// Drawing code should leave the tree alone, but a change it makes anyway must neither crash
// nor disturb the walk under way: the frame draws the list as it began, the next one the new.
TEST_F(Nodes, TreeChangesWhileDrawingTakeEffectNextFrame) {
    // The change runs from b's draw, when a is already drawn and c is still to come. The first
    // frame is therefore "Pabc" in all the cases, and the change shows in nextFrame.
    struct Case {
        const char* what;
        std::function<void(DrawHook& self, Node& parent, Node& root)> change;
        const char* firstFrame;
        const char* nextFrame;
    };
    const Case cases[] = {
        {"removes itself", [](DrawHook& self, Node&, Node&) { self.removeFromParent(); }, "Pabc",
         "Pac"},
        {"removes a later sibling",
         [](DrawHook&, Node& parent, Node&) { parent.removeChild(parent.getChildByName("c")); },
         "Pabc", "Pab"},
        {"removes an earlier sibling",
         [](DrawHook&, Node& parent, Node&) { parent.removeChild(parent.getChildByName("a")); },
         "Pabc", "Pbc"},
        {"removes every sibling",
         [](DrawHook&, Node& parent, Node&) { parent.removeAllChildren(); }, "Pabc", "P"},
        {"adds a sibling",
         [](DrawHook&, Node& parent, Node&) {
             // The new node borrows the log from a, since draw writes through that pointer. Its
             // z-order of 5 places it after c.
             auto d = std::make_shared<DrawHook>();
             d->drawn = static_cast<DrawHook&>(*parent.getChildByName("a")).drawn;
             d->setName("d");
             parent.addChild(d, 5);
         },
         "Pabc", "Pabcd"},
        {"moves itself last", [](DrawHook& self, Node&, Node&) { self.setLocalZOrder(9); }, "Pabc",
         "Pacb"},
        {"takes its parent out of the tree",
         [](DrawHook&, Node& parent, Node&) { parent.removeFromParent(); }, "Pabc", ""},
        {"empties the root", [](DrawHook&, Node&, Node& root) { root.removeAllChildren(); }, "Pabc",
         ""},
    };
    // Needed just to call visit; the colours it may collect are not looked at.
    CapturingRenderer r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto drawn = std::make_shared<std::string>();
        auto root = Node::create();
        auto make = [&](const char* name) {
            auto n = std::make_shared<DrawHook>();
            n->setName(name);
            n->drawn = drawn;
            return n;
        };
        std::weak_ptr<Node> parentSeen;
        {
            auto parent = make("P");
            root->addChild(parent);
            for (const char* name : {"a", "b", "c"}) {
                parent->addChild(make(name));
            }
            auto* b = static_cast<DrawHook*>(parent->getChildByName("b"));
            // The hook gets plain pointers so that it owns nothing. Shared ones would keep removed
            // nodes alive and hide a walk that touches freed memory.
            Node* p = parent.get();
            Node* rt = root.get();
            b->onDraw = [&c, p, rt](DrawHook& self) { c.change(self, *p, *rt); };
            parentSeen = parent;
        }  // from here on only the tree holds its nodes
        // Walks the tree directly, with no stage or running scene involved. The walk must itself
        // hold on to the nodes it has yet to draw, as a hook may drop the tree's last reference to
        // them.
        root->visit(r, DrawState{});
        EXPECT_EQ(*drawn, c.firstFrame);
        drawn->clear();
        // The hook is spent by now, so this walk changes nothing and shows the tree as the first
        // one left it. An empty string means that the root has no drawing children left.
        root->visit(r, DrawState{});
        EXPECT_EQ(*drawn, c.nextFrame);
    }
}
