/*
 * Builds the raw point lists of five strokes, each returned by value as a fresh path. The straight
 * strokes are generated by loops and the circle is a fixed table. The two opposite strokes are
 * derived from their forward ones, so a change to a forward stroke carries over to its reverse.
 */
#include "gesture/SampleGestures.h"

namespace FingerRecognizer {

namespace {

// Every point but the first, last to first: the same stroke drawn the other way.
Path2D reversedWithoutFirst(const Path2D& path) {
    // On an empty path, rend() - 1 would step outside the range, so this case returns early.
    if (path.empty()) {
        return {};
    }
    // Reverse iteration stops one short of the first point: 15 points from (0, 0) to (0, 14)
    // become 14, from (0, 14) to (0, 1).
    return Path2D(path.rbegin(), path.rend() - 1);
}

}  // namespace

Path2D SampleGestures::getGestureUpToDownLine() {
    Path2D path;
    for (int y = 0; y <= 14; ++y) {
        path.emplace_back(0, y);
    }
    return path;
}

Path2D SampleGestures::getGestureDownToUpLine() {
    return reversedWithoutFirst(getGestureUpToDownLine());
}

Path2D SampleGestures::getGestureCircle() {
    return {{127, 141}, {124, 140}, {120, 139}, {118, 139}, {116, 139}, {111, 140}, {109, 141},
            {104, 144}, {100, 147}, {96, 152},  {93, 157},  {90, 163},  {87, 169},  {85, 175},
            {83, 181},  {82, 190},  {82, 195},  {83, 200},  {84, 205},  {88, 213},  {91, 216},
            {96, 219},  {103, 222}, {108, 224}, {111, 224}, {120, 224}, {133, 223}, {142, 222},
            {152, 218}, {160, 214}, {167, 210}, {173, 204}, {178, 198}, {179, 196}, {182, 188},
            {182, 177}, {178, 167}, {170, 150}, {163, 138}, {152, 130}, {143, 129}, {140, 131},
            {129, 136}, {126, 139}};
}

Path2D SampleGestures::getGestureCircleR() {
    return reversedWithoutFirst(getGestureCircle());
}

Path2D SampleGestures::getSwipeRight() {
    Path2D path;
    for (int x = 80; x <= 280; x += 10) {
        path.emplace_back(x, 0);
        if (x == 200) {
            path.emplace_back(x, 0);  // the drawn stroke lingers here
        }
    }
    // Starts at 270 so the turning point 280 appears once; with 200 doubled on the way out, the
    // path has 22 + 20 = 42 points.
    for (int x = 270; x >= 80; x -= 10) {
        path.emplace_back(x, 0);
    }
    return path;
}

}  // namespace FingerRecognizer
