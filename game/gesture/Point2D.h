#pragma once

#include <vector>

namespace FingerRecognizer {

// A stroke point in view coordinates (design points, y downwards from the top).
struct Point2D {
    double x = 0;
    double y = 0;
    constexpr Point2D() = default;
    constexpr Point2D(double px, double py) : x(px), y(py) {}
    constexpr bool operator==(const Point2D&) const = default;
};

using Path2D = std::vector<Point2D>;

}  // namespace FingerRecognizer
