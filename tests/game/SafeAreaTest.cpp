// A phone's window insets (pixels) turned into the HUD's safe margin (design points).
#include <gtest/gtest.h>

#include "app/SafeArea.h"

TEST(SafeArea, TheLargerInsetInWholeDesignPointsUpTo200) {
    struct Case {
        int top, bottom;
        perch::Size frame, design;
        float points;
    };
    const Case cases[] = {
        {0, 0, {1080, 2400}, {640, 1422.2222f}, 0},
        {130, 63, {1080, 2400}, {640, 1422.2222f}, 78},  // cutout above, gesture bar below
        {24, 144, {1080, 2400}, {640, 1422.2222f}, 86},  // the bottom the larger
        {40, 40, {640, 960}, {640, 960}, 40},            // one pixel a point
        {1, 0, {1440, 3120}, {640, 1386.6666f}, 1},      // a sliver still keeps a point
        {2000, 0, {1080, 2400}, {640, 1422.2222f}, 200},
        {-5, -1, {1080, 2400}, {640, 1422.2222f}, 0},
        {100, 0, {0, 0}, {640, 960}, 0},  // no frame yet
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SafeArea::pointsFor(c.top, c.bottom, c.frame, c.design), c.points)
            << c.top << "/" << c.bottom << " on " << c.frame.width << "x" << c.frame.height;
    }
}
