#pragma once

// The map layers the board uses, by the number in their name ("background%d").
enum ETmxZorderType : int {
    ETmxZorderType_BACKGROUND2 = 2,  // base tiles; the board's own tiles replace it
    ETmxZorderType_BACKGROUND3 = 3,  // one diamond per cell; footprints sit at its depth
    ETmxZorderType_BACKGROUND4 = 4,  // where each cell's barrier goes; barriers sit at its depth
};
