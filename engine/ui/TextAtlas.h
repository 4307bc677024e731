/*
 * Declares a widget that forwards its text and strip settings to an AtlasLabel it owns, and is
 * sized by that label or by the layout.
 */
#pragma once

#include <memory>
#include <string>

#include "engine/ui/Widget.h"

namespace perch {

class AtlasLabel;

// Digit text drawn from a strip image of equal cells (see AtlasLabel); sized to its text.
class TextAtlas : public Widget {
public:
    static std::shared_ptr<TextAtlas> create();
    static std::shared_ptr<TextAtlas> create(const std::string& text, const std::string& stripImage,
                                             int itemWidth, int itemHeight, char firstChar);
    TextAtlas();
    bool init() override { return true; }
    bool init(const std::string& text, const std::string& stripImage, int itemWidth, int itemHeight,
              char firstChar);

    // Replaces the whole label, even when only one value differs; setString() is enough to change
    // just the text.
    void setProperty(const std::string& text, const std::string& stripImage, int itemWidth,
                     int itemHeight, char firstChar);
    void setString(const std::string& text);
    const std::string& getString() const;
    const std::string& getStripImage() const;
    int getItemWidth() const;
    int getItemHeight() const;
    char getFirstChar() const;
    // Still owned by the widget; setProperty() swaps the label, so fetch the pointer again after
    // it.
    AtlasLabel* getAtlasLabel() const { return atlas_.get(); }

protected:
    std::shared_ptr<Widget> createCloneInstance() const override;
    void copyProperties(const Widget& source) override;
    Size naturalSize() const override;
    void onSizeChanged() override;

private:
    // Also an internal child, so clone() rebuilds it instead of copying it.
    std::shared_ptr<AtlasLabel> atlas_;
};

}  // namespace perch
