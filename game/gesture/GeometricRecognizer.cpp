/*
 * Reduces a stroke to 128 points of common size and position, then finds the template whose points
 * lie nearest on average. Templates go through normalizePath when they are added and strokes when
 * they are recognised, so the rotation setting should be chosen before templates are loaded;
 * changing it later does not redo them. For each template, recognize asks distanceAtBestAngle for
 * the smallest distance, which turns the stroke and measures it through pathDistance. Points are
 * compared index by index, so the direction of drawing matters.
 */
#include "gesture/GeometricRecognizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "gesture/SampleGestures.h"

namespace FingerRecognizer {

namespace {

constexpr double kMaxDouble = std::numeric_limits<double>::max();

bool allFinite(const Path2D& points) {
    return std::all_of(points.begin(), points.end(),
                       [](const Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

}  // namespace

void GeometricRecognizer::setRotationInvariance(bool on) {
    rotationInvariance_ = on;
    angleRange_ = on ? kRotationRange : 0.0;
}

// Appends without clearing, so a second call would add the same templates again.
void GeometricRecognizer::loadTemplates() {
    addTemplate(E_INPUT_LINE_DOWN, SampleGestures::getGestureUpToDownLine());
    addTemplate(E_INPUT_LINE_UP, SampleGestures::getGestureDownToUpLine());
    addTemplate(E_INPUT_CIRCLE, SampleGestures::getGestureCircle());
    addTemplate(E_INPUT_CIRCLE_REVERSED, SampleGestures::getGestureCircleR());
    addTemplate(E_INPUT_SWIPE_RIGHT, SampleGestures::getSwipeRight());
}

void GeometricRecognizer::addTemplate(E_INPUT_KIND kind, const Path2D& points) {
    templates_.push_back(GestureTemplate{kind, normalizePath(points)});
}

RecognitionResult GeometricRecognizer::recognize(const Path2D& points) const {
    if (templates_.empty()) {
        return {E_INPUT_UNKNOWN, 0.0};
    }
    // A stroke that never moved has nothing to compare (and no interval to resample at).
    const double length = pathLength(points);
    // The negated test refuses NaN as well as zero.
    if (!(length > 0) || !std::isfinite(length)) {
        return {E_INPUT_UNKNOWN, 0.0};
    }
    const Path2D normalized = normalizePath(points);
    // A finite length is not enough: scaleToSquare multiplies by the square's size before
    // dividing, so very large coordinates can still overflow there.
    if (!allFinite(normalized)) {
        return {E_INPUT_UNKNOWN, 0.0};
    }
    double best = kMaxDouble;
    const GestureTemplate* match = nullptr;
    for (const GestureTemplate& t : templates_) {
        const double d = distanceAtBestAngle(normalized, t);
        // The strict comparison keeps the earlier template on a tie and passes over a NaN
        // distance.
        if (d < best) {
            best = d;
            match = &t;
        }
    }
    if (match == nullptr) {
        return {E_INPUT_UNKNOWN, 1.0};
    }
    // A mean distance of 44.2 gives 1 - 44.2 / 176.8 = 0.75. A straight vertical stroke measured
    // against its own reverse averages about 126, which gives about 0.29.
    return {match->kind, 1.0 - best / halfDiagonal_};
}

Path2D GeometricRecognizer::normalizePath(const Path2D& points) const {
    Path2D path = resample(points);
    // Turning comes before scaling because it changes the bounding box, and centring comes last
    // because scaling moves the centroid.
    if (rotationInvariance_) {
        path = rotateToZero(path);
    }
    path = scaleToSquare(path);
    return translateToOrigin(path);
}

Path2D GeometricRecognizer::resample(const Path2D& points) const {
    const size_t count = static_cast<size_t>(numPointsInGesture_);
    if (points.empty()) {
        return {};
    }
    // 128 points have 127 gaps between them, so a stroke 1270 long is sampled every 10 units.
    const double interval = pathLength(points) / static_cast<double>(count - 1);
    if (!(interval > 0) || !std::isfinite(interval)) {
        return Path2D(count, points.front());
    }
    Path2D result;
    result.reserve(count);
    result.push_back(points.front());
    // Each new point starts the next segment, as if inserted before the current point.
    Point2D previous = points.front();
    double walked = 0;
    size_t i = 1;
    while (i < points.size() && result.size() < count) {
        const Point2D& current = points[i];
        const double d = getDistance(previous, current);
        // walked < interval always, so d > 0 here.
        if (walked + d >= interval) {
            // With an interval of 10 and 5 already walked, a segment of 20 is cut at t = 5 / 20 =
            // 0.25. The index stays put after a cut, so the remaining 15 yields another point and
            // carries 5 into the next segment.
            const double t = (interval - walked) / d;
            const Point2D q{previous.x + t * (current.x - previous.x),
                            previous.y + t * (current.y - previous.y)};
            result.push_back(q);
            previous = q;
            walked = 0;
        } else {
            walked += d;
            previous = current;
            ++i;
        }
    }
    // Rounding can leave the walk one short of the end.
    while (result.size() < count) {
        result.push_back(points.back());
    }
    return result;
}

Path2D GeometricRecognizer::rotateToZero(const Path2D& points) const {
    if (points.empty()) {
        return {};
    }
    const Point2D c = centroid(points);
    // This is the direction from the first point to the centroid. Turning by its negative puts
    // both at the same y, with the centroid on the side of larger x.
    const double theta = std::atan2(c.y - points.front().y, c.x - points.front().x);
    return rotateBy(points, -theta);
}

Path2D GeometricRecognizer::rotateBy(const Path2D& points, double radians) const {
    // Turning about the centroid leaves it in place, so a stroke already centred on the origin
    // stays centred throughout the angle search.
    const Point2D c = centroid(points);
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    Path2D out;
    out.reserve(points.size());
    for (const Point2D& p : points) {
        out.emplace_back(c.x + (p.x - c.x) * cosine - (p.y - c.y) * sine,
                         c.y + (p.x - c.x) * sine + (p.y - c.y) * cosine);
    }
    return out;
}

Path2D GeometricRecognizer::scaleToSquare(const Path2D& points) const {
    const Rectangle box = boundingBox(points);
    const double size = squareSize_;
    Path2D out;
    out.reserve(points.size());
    // Not moved to the box's corner first: translateToOrigin centres the points afterwards.
    for (const Point2D& p : points) {
        // Each axis has its own factor: a stroke 100 wide and 50 high is scaled by 2.5 and by 5,
        // so its proportions are not kept. An exactly vertical stroke has no width and gets x = 0
        // instead of a division by zero.
        out.emplace_back(box.width != 0 ? p.x * size / box.width : 0.0,
                         box.height != 0 ? p.y * size / box.height : 0.0);
    }
    return out;
}

Path2D GeometricRecognizer::translateToOrigin(const Path2D& points) const {
    const Point2D c = centroid(points);
    Path2D out;
    out.reserve(points.size());
    for (const Point2D& p : points) {
        out.emplace_back(p.x - c.x, p.y - c.y);
    }
    return out;
}

Rectangle GeometricRecognizer::boundingBox(const Path2D& points) const {
    double minX = kMaxDouble, minY = kMaxDouble;
    double maxX = -kMaxDouble, maxY = -kMaxDouble;
    for (const Point2D& p : points) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // With no points the limits still hold their starting values, and subtracting them would give
    // infinite negative sizes.
    if (points.empty()) {
        return {};
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

Point2D GeometricRecognizer::centroid(const Path2D& points) const {
    // Dividing by a count of zero would turn both coordinates into NaN.
    if (points.empty()) {
        return {};
    }
    double x = 0, y = 0;
    for (const Point2D& p : points) {
        x += p.x;
        y += p.y;
    }
    const double n = static_cast<double>(points.size());
    return {x / n, y / n};
}

double GeometricRecognizer::pathLength(const Path2D& points) const {
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        length += getDistance(points[i - 1], points[i]);
    }
    return length;
}

double GeometricRecognizer::pathDistance(const Path2D& a, const Path2D& b) const {
    // Normalised paths have the same number of points; anything else compares what both have.
    const size_t n = std::min(a.size(), b.size());
    if (n == 0) {
        // This value cannot beat the starting best in recognize, so a template without points
        // never matches.
        return kMaxDouble;
    }
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += getDistance(a[i], b[i]);
    }
    return sum / static_cast<double>(n);
}

double GeometricRecognizer::getDistance(const Point2D& a, const Point2D& b) const {
    // hypot does not overflow where the squares would.
    return std::hypot(b.x - a.x, b.y - a.y);
}

double GeometricRecognizer::distanceAtAngle(const Path2D& points, const GestureTemplate& aTemplate,
                                            double degrees) const {
    return pathDistance(rotateBy(points, degrees * std::numbers::pi / 180.0), aTemplate.points);
}

double GeometricRecognizer::distanceAtBestAngle(const Path2D& points,
                                                const GestureTemplate& aTemplate) const {
    const double phi = goldenRatio_;
    double a = -angleRange_;
    double b = angleRange_;
    // The two probes split the range by the golden ratio: for -45 to 45 degrees they start at
    // about -10.6 and 10.6.
    double x1 = phi * a + (1.0 - phi) * b;
    double f1 = distanceAtAngle(points, aTemplate, x1);
    double x2 = (1.0 - phi) * a + phi * b;
    double f2 = distanceAtAngle(points, aTemplate, x2);
    // With rotation invariance off the range is zero, so the loop is skipped and both probes
    // measure the stroke as drawn. From 90 degrees wide, eight steps bring the range down to about
    // 1.9.
    while (std::fabs(b - a) > anglePrecision_) {
        if (f1 < f2) {
            // The better fit lies on the lower side, so the upper end is cut off. The golden ratio
            // makes the old x1 fall exactly where the new x2 belongs, so each step needs one new
            // measurement.
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = phi * a + (1.0 - phi) * b;
            f1 = distanceAtAngle(points, aTemplate, x1);
        } else {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = (1.0 - phi) * a + phi * b;
            f2 = distanceAtAngle(points, aTemplate, x2);
        }
    }
    return std::min(f1, f2);
}

}  // namespace FingerRecognizer
