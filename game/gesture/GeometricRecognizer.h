#pragma once

#include <vector>

#include "gesture/GestureTemplate.h"
#include "gesture/InputKind.h"
#include "gesture/Point2D.h"

namespace FingerRecognizer {

struct Rectangle {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct RecognitionResult {
    E_INPUT_KIND kind = E_INPUT_UNKNOWN;
    double score = 0;
};

// A template-matching single-stroke recogniser: a stroke is resampled to a fixed number of
// evenly spaced points, optionally turned so its first point lies at angle zero, scaled to a
// square and centred on the origin, then compared point by point with each template. The score
// is 1 for a perfect match and falls with the mean distance between the points.
class GeometricRecognizer {
public:
    static constexpr int kResampleCount = 128;
    static constexpr int kSquareSize = 250;
    // Half the diagonal of the square: the distance at which the score reaches 0.
    static constexpr double kHalfDiagonal = 176.7766952966369;
    static constexpr double kGoldenRatio = 0.6180339887498949;
    // Rotation search, in degrees: +-45 around the drawn angle, down to 2 degrees.
    static constexpr double kRotationRange = 45.0;
    static constexpr double kAnglePrecision = 2.0;

    GeometricRecognizer() = default;

    // Rotation invariance off compares strokes as drawn; on, each template is also tried
    // turned by up to 45 degrees either way (the stroke is first turned to its own angle zero).
    void setRotationInvariance(bool on);
    bool getRotationInvariance() const { return rotationInvariance_; }
    double getAngleRange() const { return angleRange_; }
    double getAnglePrecision() const { return anglePrecision_; }
    double getHalfDiagonal() const { return halfDiagonal_; }
    double getGoldenRatio() const { return goldenRatio_; }
    int getResampleCount() const { return numPointsInGesture_; }
    int getSquareSize() const { return squareSize_; }

    // Adds the five sample templates: line down, line up, circle, reversed circle, swipe right.
    void loadTemplates();
    // Normalises the points and appends the template.
    void addTemplate(E_INPUT_KIND kind, const Path2D& points);
    const std::vector<GestureTemplate>& getTemplates() const { return templates_; }

    // The best template and its score. A stroke that cannot be matched (no templates, no
    // length, coordinates too large to normalise) is unknown with score 0.
    RecognitionResult recognize(const Path2D& points) const;

    Path2D normalizePath(const Path2D& points) const;
    // Exactly kResampleCount points evenly spaced along the stroke (every one at the first
    // point when the stroke has no length; empty for an empty stroke).
    Path2D resample(const Path2D& points) const;
    Path2D rotateToZero(const Path2D& points) const;
    // About the centroid, by `radians`.
    Path2D rotateBy(const Path2D& points, double radians) const;
    Path2D scaleToSquare(const Path2D& points) const;
    Path2D translateToOrigin(const Path2D& points) const;
    Rectangle boundingBox(const Path2D& points) const;
    Point2D centroid(const Path2D& points) const;
    double pathLength(const Path2D& points) const;
    // Mean distance between points of the same index; the largest double when either is empty.
    double pathDistance(const Path2D& a, const Path2D& b) const;
    double getDistance(const Point2D& a, const Point2D& b) const;
    // The distance to the template with the points turned by `degrees`.
    double distanceAtAngle(const Path2D& points, const GestureTemplate& aTemplate,
                           double degrees) const;
    // Golden-section search for the turn (within the angle range) that fits best.
    double distanceAtBestAngle(const Path2D& points, const GestureTemplate& aTemplate) const;

private:
    double halfDiagonal_ = kHalfDiagonal;
    double angleRange_ = 0.0;
    double anglePrecision_ = kAnglePrecision;
    double goldenRatio_ = kGoldenRatio;
    int numPointsInGesture_ = kResampleCount;
    int squareSize_ = kSquareSize;
    bool rotationInvariance_ = false;
    std::vector<GestureTemplate> templates_;
};

}  // namespace FingerRecognizer
