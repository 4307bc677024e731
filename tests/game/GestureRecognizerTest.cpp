/*
 * Checks how a finger stroke is brought to a fixed number of points and matched against stored
 * templates, first end to end and then one geometry step at a time. A raw stroke goes into
 * recognize, which gives a kind and a score, while normalizePath gives the form in which strokes
 * and templates are compared. A new recognizer has no templates, so tests that match against the
 * built-in set start from loaded, and tests of single steps use a bare one. Recognizers are built
 * inside the tests, so no state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "gesture/GeometricRecognizer.h"
#include "gesture/SampleGestures.h"

using FingerRecognizer::E_INPUT_KIND;
using FingerRecognizer::GeometricRecognizer;
using FingerRecognizer::GestureTemplate;
using FingerRecognizer::Path2D;
using FingerRecognizer::Point2D;
using FingerRecognizer::SampleGestures;
namespace fr = FingerRecognizer;

namespace {

// The rotation flag is set before the templates load, so it is already in place when they are
// built.
GeometricRecognizer loaded(bool rotation = false) {
    GeometricRecognizer r;
    r.setRotationInvariance(rotation);
    r.loadTemplates();
    return r;
}

// A vertical stroke at x with evenly spaced points from y0 to y1 (view coordinates, y down).
Path2D verticalStroke(double x, double y0, double y1, int points) {
    Path2D path;
    for (int i = 0; i < points; ++i) {
        // Dividing by points - 1 puts the first point on y0 and the last on y1: from 120 to 520
        // with 21 points the step is 400 / 20 = 20. At least two points are needed, since one
        // would divide zero by zero and give a y that is not a number.
        path.emplace_back(x, y0 + (y1 - y0) * i / (points - 1));
    }
    return path;
}

Path2D reversed(Path2D path) {
    // Matching pairs points by index, so changing the order alone turns a downward stroke into an
    // upward one.
    return Path2D(path.rbegin(), path.rend());
}

// The reference points into r's own list, so r has to outlive it and must not gain templates while
// it is held. If several templates share the kind, the first one is returned.
const GestureTemplate& templateOf(const GeometricRecognizer& r, E_INPUT_KIND kind) {
    for (const GestureTemplate& t : r.getTemplates()) {
        if (t.kind == kind) {
            return t;
        }
    }
    // This marks the test as failed but lets it go on, as the fatal macros cannot be used in a
    // function that returns a value. The static empty template gives the caller a reference that
    // stays valid after the call.
    ADD_FAILURE() << "no template of kind " << kind;
    static const GestureTemplate none;
    return none;
}

void expectSamePoints(const Path2D& actual, const Path2D& expected, double tolerance) {
    // The loop indexes both paths with the same i, so a size mismatch has to stop here. The fatal
    // check leaves only this helper; the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << "point " << i;
    }
}

}  // namespace

TEST(GeometricRecognizer, SettingsAtConstructionAndWithRotation) {
    GeometricRecognizer r;
    // Half the diagonal of a 250 by 250 square: 353.55 / 2, about 176.78.
    EXPECT_DOUBLE_EQ(r.getHalfDiagonal(), 0.5 * std::sqrt(250.0 * 250.0 + 250.0 * 250.0));
    EXPECT_DOUBLE_EQ(r.getGoldenRatio(), 0.5 * (std::sqrt(5.0) - 1.0));
    EXPECT_EQ(r.getAngleRange(), 0.0);
    EXPECT_EQ(r.getAnglePrecision(), 2.0);
    EXPECT_EQ(r.getResampleCount(), 128);
    EXPECT_EQ(r.getSquareSize(), 250);
    EXPECT_FALSE(r.getRotationInvariance());
    EXPECT_TRUE(r.getTemplates().empty());

    // The angle range follows the flag both ways, to 45 when it is on and back to exactly 0 when
    // it is off.
    r.setRotationInvariance(true);
    EXPECT_TRUE(r.getRotationInvariance());
    EXPECT_EQ(r.getAngleRange(), 45.0);
    r.setRotationInvariance(false);
    EXPECT_FALSE(r.getRotationInvariance());
    EXPECT_EQ(r.getAngleRange(), 0.0);
}

TEST(GeometricRecognizer, SampleStrokesAsDrawn) {
    const Path2D down = SampleGestures::getGestureUpToDownLine();
    ASSERT_EQ(down.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(down[i], Point2D(0, i));
    }
    // Not the exact reverse of the down line: it runs from 14 to 1 and leaves out 0, hence 14
    // points and not 15.
    const Path2D up = SampleGestures::getGestureDownToUpLine();
    ASSERT_EQ(up.size(), 14u);
    EXPECT_EQ(up.front(), Point2D(0, 14));
    EXPECT_EQ(up.back(), Point2D(0, 1));

    const Path2D circle = SampleGestures::getGestureCircle();
    ASSERT_EQ(circle.size(), 44u);
    EXPECT_EQ(circle.front(), Point2D(127, 141));
    EXPECT_EQ(circle[15], Point2D(82, 190));
    EXPECT_EQ(circle.back(), Point2D(126, 139));
    const Path2D circleR = SampleGestures::getGestureCircleR();
    ASSERT_EQ(circleR.size(), 43u);
    // Stopping at rend() - 1 drops the circle's first point from the reversed walk, so 44 points
    // become 43.
    EXPECT_EQ(circleR, Path2D(circle.rbegin(), circle.rend() - 1));

    const Path2D swipe = SampleGestures::getSwipeRight();
    ASSERT_EQ(swipe.size(), 42u);
    std::vector<double> xs;
    for (const Point2D& p : swipe) {
        EXPECT_EQ(p.y, 0.0);
        xs.push_back(p.x);
    }
    std::vector<double> want;
    // Out and back in steps of 10: 21 points up to 280, one more because 200 comes twice, then 20
    // points from 270 down to 80, which makes 42.
    for (int x = 80; x <= 280; x += 10) {
        want.push_back(x);
        if (x == 200) {
            want.push_back(x);
        }
    }
    for (int x = 270; x >= 80; x -= 10) {
        want.push_back(x);
    }
    EXPECT_EQ(xs, want);
}

TEST(GeometricRecognizer, TemplatesLoadInOrderNormalised) {
    const GeometricRecognizer r = loaded();
    // The order is part of the check, and the line test at the end relies on it when it takes
    // template 0 as the down line.
    const std::vector<E_INPUT_KIND> want = {fr::E_INPUT_LINE_DOWN, fr::E_INPUT_LINE_UP,
                                            fr::E_INPUT_CIRCLE, fr::E_INPUT_CIRCLE_REVERSED,
                                            fr::E_INPUT_SWIPE_RIGHT};
    ASSERT_EQ(r.getTemplates().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const GestureTemplate& t = r.getTemplates()[i];
        EXPECT_EQ(t.kind, want[i]);
        ASSERT_EQ(t.points.size(), 128u);
        const Point2D c = r.centroid(t.points);
        EXPECT_NEAR(c.x, 0, 1e-9);
        EXPECT_NEAR(c.y, 0, 1e-9);
    }
    // The down line is 250 tall once scaled, and has no width to scale.
    const Path2D& line = r.getTemplates()[0].points;
    // Evenly spaced points have their centroid half way along, so moving it to the origin leaves
    // 125 on each side.
    EXPECT_NEAR(line.front().y, -125, 1e-9);
    EXPECT_NEAR(line.back().y, 125, 1e-9);
    EXPECT_EQ(line.front().x, 0.0);
}

TEST(GeometricRecognizer, VerticalStrokesNormaliseToTheLineTemplates) {
    const GeometricRecognizer r = loaded();
    // Downwards in view coordinates: y grows.
    const Path2D down = verticalStroke(37, 120, 520, 21);
    // The stroke is 400 long and lies at x = 37; scaling by 250 / 400 and centring have to remove
    // both differences.
    expectSamePoints(r.normalizePath(down), templateOf(r, fr::E_INPUT_LINE_DOWN).points, 1e-9);
    const fr::RecognitionResult d = r.recognize(down);
    EXPECT_EQ(d.kind, fr::E_INPUT_LINE_DOWN);
    EXPECT_NEAR(d.score, 1.0, 1e-12);

    const fr::RecognitionResult u = r.recognize(reversed(down));
    EXPECT_EQ(u.kind, fr::E_INPUT_LINE_UP);
    EXPECT_NEAR(u.score, 1.0, 1e-12);
}

TEST(GeometricRecognizer, TemplateStrokesMatchThemselves) {
    const GeometricRecognizer r = loaded();
    struct Case {
        const char* name;
        Path2D stroke;
        E_INPUT_KIND kind;
        // The floor depends on the stroke: almost exactly 1 for the very points a template was
        // made from, a little more slack once scaling adds rounding, and 0.95 where the points
        // really differ.
        double minScore;
    };
    const Path2D circle = SampleGestures::getGestureCircle();
    const Case cases[] = {
        {"circle", circle, fr::E_INPUT_CIRCLE, 1.0 - 1e-12},
        {"circle drawn back", SampleGestures::getGestureCircleR(), fr::E_INPUT_CIRCLE_REVERSED,
         1.0 - 1e-12},
        // All 44 points backwards: the reversed template lacks only the first point.
        {"whole circle reversed", reversed(circle), fr::E_INPUT_CIRCLE_REVERSED, 0.95},
        {"swipe right and back", SampleGestures::getSwipeRight(), fr::E_INPUT_SWIPE_RIGHT,
         1.0 - 1e-12},
        // Scale and position do not matter.
        {"small circle elsewhere",
         [&] {
             Path2D p;
             for (const Point2D& q : circle) {
                 // One factor for both axes keeps the shape: (127, 141) becomes (438.1, 59.3).
                 p.emplace_back(q.x * 0.3 + 400, q.y * 0.3 + 17);
             }
             return p;
         }(),
         fr::E_INPUT_CIRCLE, 1.0 - 1e-9},
    };
    for (const Case& c : cases) {
        const fr::RecognitionResult result = r.recognize(c.stroke);
        EXPECT_EQ(result.kind, c.kind) << c.name;
        EXPECT_GE(result.score, c.minScore) << c.name;
        // Rounding may lift a perfect match a hair above 1, so the ceiling has the same tiny
        // slack.
        EXPECT_LE(result.score, 1.0 + 1e-12) << c.name;
    }
}

TEST(GeometricRecognizer, ZigzagMatchesNothingWell) {
    const GeometricRecognizer r = loaded();
    const fr::RecognitionResult result =
        r.recognize({{0, 0}, {50, 100}, {100, 0}, {150, 100}, {200, 0}});
    // Only the score is checked. Below 0.5 says that even the best match is poor, and above 0 sets
    // it apart from the zero that comes with an unknown result.
    EXPECT_LT(result.score, 0.5);
    EXPECT_GT(result.score, 0.0);
}

// Strokes with no length, or too large to measure, are judged without resampling.
TEST(GeometricRecognizer, DegenerateStrokesEndUnknown) {
    const GeometricRecognizer r = loaded();
    constexpr double kHuge = std::numeric_limits<double>::max();
    struct Case {
        const char* name;
        Path2D stroke;
    };
    // The last two overflow in different ways. From -kHuge to kHuge the span alone is twice the
    // largest double; in the longer stroke each segment is finite, but the three add up to
    // infinity.
    const Case cases[] = {
        {"no points", {}},
        {"one point", {{10, 20}}},
        {"two equal points", {{10, 20}, {10, 20}}},
        {"a finger that stayed", Path2D(5000, Point2D(300, 400))},
        {"span beyond the largest double", {{-kHuge, 0}, {kHuge, 0}}},
        {"length beyond the largest double", {{0, 0}, {kHuge, 0}, {0, 0}, {kHuge, 0}}},
    };
    for (const Case& c : cases) {
        const fr::RecognitionResult result = r.recognize(c.stroke);
        EXPECT_EQ(result.kind, fr::E_INPUT_UNKNOWN) << c.name;
        EXPECT_EQ(result.score, 0.0) << c.name;
    }
}

TEST(GeometricRecognizer, HugeButMeasurableStrokesStillMatch) {
    const GeometricRecognizer r = loaded();
    // Squared differences of these overflow; the distances do not.
    const Path2D down = verticalStroke(3e300, 1e300, 9e300, 30);
    // The stroke itself is finite, 8e300 long against a limit of about 1.8e308, so it has to match
    // like one of ordinary size.
    const fr::RecognitionResult result = r.recognize(down);
    EXPECT_EQ(result.kind, fr::E_INPUT_LINE_DOWN);
    EXPECT_NEAR(result.score, 1.0, 1e-9);
}

TEST(GeometricRecognizer, ResampleGivesExactlyTheCountEvenlySpaced) {
    const GeometricRecognizer r;
    // The fixed seed gives the same strokes on each run, so a stroke number in a failure message
    // can be looked up again.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-500, 500);
    // The position of the vertical stroke matters: the check for straight strokes below picks it
    // out as s == 4, so new entries belong after it.
    std::vector<Path2D> strokes = {
        {{0, 0}, {1, 0}},
        {{0, 0}, {0, 0}, {3, 4}},
        {{0, 0}, {1e-9, 0}, {1e-9, 1e-9}},
        {{0.1, 0.2}, {0.7, 0.3}, {0.1, 0.2}},
        verticalStroke(0, 0, 14, 15),
        SampleGestures::getGestureCircle(),
        SampleGestures::getSwipeRight(),
    };
    // Counts from far below to far above 128. The repeats lengthen the strokes further: 3 gives 4
    // points, 17 gives 21, 127 gives 153 and 1000 gives 1200.
    for (int n : {3, 17, 127, 128, 129, 1000}) {
        Path2D p;
        for (int i = 0; i < n; ++i) {
            p.emplace_back(coord(rng), coord(rng));
            if (i % 5 == 0) {
                p.push_back(p.back());  // repeated points, as touch moves give
            }
        }
        strokes.push_back(p);
    }
    for (size_t s = 0; s < strokes.size(); ++s) {
        const Path2D& stroke = strokes[s];
        const Path2D out = r.resample(stroke);
        ASSERT_EQ(out.size(), 128u) << "stroke " << s;
        // The first point has to come through unchanged, while the last may carry rounding and is
        // compared with a tolerance.
        EXPECT_EQ(out.front(), stroke.front()) << "stroke " << s;
        EXPECT_NEAR(out.back().x, stroke.back().x, 1e-6) << "stroke " << s;
        EXPECT_NEAR(out.back().y, stroke.back().y, 1e-6) << "stroke " << s;
        // Each new point lies one interval further along the stroke, so never further than
        // that in a straight line, and exactly that on a straight stroke.
        double length = 0;
        for (size_t i = 1; i < stroke.size(); ++i) {
            length += std::hypot(stroke[i].x - stroke[i - 1].x, stroke[i].y - stroke[i - 1].y);
        }
        // 128 points leave 127 gaps, so the vertical stroke of length 14 has an interval of about
        // 0.1102.
        const double interval = length / 127;
        const bool straight = stroke.size() == 2 || s == 4;
        for (size_t i = 1; i < out.size(); ++i) {
            const double d = r.getDistance(out[i - 1], out[i]);
            // Where the stroke bends between two new points, the straight line cuts the corner and
            // is shorter than the interval, so only an upper bound holds for strokes in general.
            EXPECT_LE(d, interval * (1 + 1e-9) + 1e-15) << "stroke " << s << " point " << i;
            if (straight) {
                EXPECT_NEAR(d, interval, interval * 1e-9) << "stroke " << s << " point " << i;
            }
        }
    }
    // An empty stroke has no point to repeat and stays empty, whereas a single point is repeated
    // to fill the whole count.
    EXPECT_TRUE(r.resample({}).empty());
    EXPECT_EQ(r.resample({{4, 5}}), Path2D(128, Point2D(4, 5)));
}

TEST(GeometricRecognizer, PathDistanceComparesOnlyPointsBothHave) {
    const GeometricRecognizer r;
    const Path2D a = {{0, 0}, {0, 0}, {0, 0}, {100, 100}};
    const Path2D b = {{3, 4}, {6, 8}};
    // Only the first two pairs count: (5 + 10) / 2 = 7.5. The point (100, 100) has no partner in b
    // and adds nothing, whichever path comes first.
    EXPECT_DOUBLE_EQ(r.pathDistance(a, b), 7.5);
    EXPECT_DOUBLE_EQ(r.pathDistance(b, a), 7.5);
    // With no pair to average, the distance is the largest double, so an empty path cannot pass
    // for a close match.
    EXPECT_EQ(r.pathDistance(a, {}), std::numeric_limits<double>::max());

    // A template of a different length (added by hand, from a stroke with no length) is
    // compared without reading past either path, and loses.
    GeometricRecognizer custom;
    custom.addTemplate(fr::E_INPUT_CIRCLE, {});
    custom.addTemplate(fr::E_INPUT_LINE_UP, {{1, 1}});
    custom.addTemplate(fr::E_INPUT_LINE_DOWN, verticalStroke(0, 0, 10, 2));
    // Five times as long as the down template, at another x and with six points instead of two;
    // once both are normalised, none of that may count.
    const fr::RecognitionResult result = custom.recognize(verticalStroke(5, 0, 50, 6));
    EXPECT_EQ(result.kind, fr::E_INPUT_LINE_DOWN);
    EXPECT_NEAR(result.score, 1.0, 1e-12);
}

TEST(GeometricRecognizer, NoTemplatesIsUnknownWithScoreZero) {
    const GeometricRecognizer r;
    const fr::RecognitionResult result = r.recognize(verticalStroke(0, 0, 100, 10));
    EXPECT_EQ(result.kind, fr::E_INPUT_UNKNOWN);
    EXPECT_EQ(result.score, 0.0);
}

TEST(GeometricRecognizer, GeometrySteps) {
    const GeometricRecognizer r;
    const Path2D square = {{10, 10}, {20, 10}, {20, 30}, {10, 30}};
    const fr::Rectangle box = r.boundingBox(square);
    EXPECT_EQ(box.x, 10);
    EXPECT_EQ(box.y, 10);
    EXPECT_EQ(box.width, 10);
    EXPECT_EQ(box.height, 20);
    EXPECT_EQ(r.centroid(square), Point2D(15, 20));
    // The path stays open: 10 + 20 + 10, without the side from the last point back to the first.
    EXPECT_EQ(r.pathLength(square), 40);

    // Scaled about the origin, not moved to the box's corner; no width scales x to 0.
    EXPECT_EQ(r.scaleToSquare({{10, 10}, {20, 30}}), (Path2D{{250, 125}, {500, 375}}));
    // Each axis has its own factor. The height of 20 gives 250 / 20 = 12.5, so 10 becomes 125 and
    // 30 becomes 375; in the case above, the width of 10 gives 25 for x.
    EXPECT_EQ(r.scaleToSquare({{7, 10}, {7, 30}}), (Path2D{{0, 125}, {0, 375}}));
    // The centroid (15, 20) is subtracted from each corner, so (10, 10) becomes (-5, -10).
    EXPECT_EQ(r.translateToOrigin(square), (Path2D{{-5, -10}, {5, -10}, {5, 10}, {-5, 10}}));

    // A quarter turn about the centroid (y down: x towards y).
    const Path2D turned = r.rotateBy({{1, 0}, {3, 0}}, std::numbers::pi / 2);
    // The centroid is (2, 0). The first point lies at (-1, 0) from it, and a quarter turn takes
    // that to (0, -1), so it lands on (2, -1). The tolerance is needed because the cosine of pi /
    // 2 is not exactly 0 in floating point.
    expectSamePoints(turned, {{2, -1}, {2, 1}}, 1e-12);
    // Afterwards the centroid lies straight right of the first point (angle zero).
    const Path2D zero = r.rotateToZero({{0, 0}, {0, 10}});
    // The first point starts straight above the centroid (0, 5) and ends to its left at (-5, 5);
    // the centroid itself stays where it is.
    expectSamePoints(zero, {{-5, 5}, {5, 5}}, 1e-12);
}

TEST(GeometricRecognizer, RotationSearchFindsATurnedStroke) {
    // A circle turned by 20 degrees: with rotation invariance the search turns it back.
    Path2D circle = SampleGestures::getGestureCircle();
    // Turning a path needs no templates, so a bare recognizer is enough to prepare the input.
    const GeometricRecognizer plain;
    const Path2D turned = plain.rotateBy(circle, 20.0 * std::numbers::pi / 180.0);

    const GeometricRecognizer fixed = loaded(false);
    const GeometricRecognizer turning = loaded(true);
    const fr::RecognitionResult a = fixed.recognize(turned);
    const fr::RecognitionResult b = turning.recognize(turned);
    EXPECT_EQ(b.kind, fr::E_INPUT_CIRCLE);
    EXPECT_GT(b.score, 0.97);
    EXPECT_GT(b.score, a.score);

    // The search looks both ways: a template turned by 20 degrees either way is found turned
    // back by as much, as close as it is to itself.
    for (const GestureTemplate& t : turning.getTemplates()) {
        SCOPED_TRACE(t.kind);
        // Both angles lie inside the range of 45 degrees, and a search that looked only one way
        // would fail one of them.
        for (double degrees : {20.0, -20.0}) {
            SCOPED_TRACE(degrees);
            const Path2D away = turning.rotateBy(t.points, degrees * std::numbers::pi / 180.0);
            const double found = turning.distanceAtBestAngle(away, t);
            EXPECT_LT(found, turning.distanceAtAngle(away, t, 0.0) / 4);
            // The search closes in on an angle and need not hit it exactly, so its distance may
            // differ by up to 1.0 from that of turning back by the exact amount.
            EXPECT_NEAR(found, turning.distanceAtAngle(away, t, -degrees), 1.0);
        }
    }

    // Without the search the turn is all there is: one look at angle zero.
    const Path2D normalized = fixed.normalizePath(turned);
    for (const GestureTemplate& t : fixed.getTemplates()) {
        // An angle range of 0 leaves nothing to vary, so the two distances have to be equal to the
        // last bit, not just near.
        EXPECT_EQ(fixed.distanceAtBestAngle(normalized, t),
                  fixed.distanceAtAngle(normalized, t, 0.0));
    }
}
