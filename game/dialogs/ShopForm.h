#pragma once

#include <memory>
#include <vector>

#include "forms/Form.h"

class DecoItem;

namespace perch {
class ListView;
class Widget;
}  // namespace perch

// The shop of birds: every bird of the catalogue in a list, the selected one in a detail panel
// with its name, description and what the player can do with it: buy it (a locked bird, through
// the unlock dialog), or play with it (an owned bird that is not already the chosen one). Opened
// by the navigation menu, whose back button closes it.
class ShopForm : public Form {
public:
    static constexpr const char* kLayout = "ui/UI_ShopDialog.csb";
    // "You already have this bird" of the message table.
    static constexpr int kMsgAlreadyOwned = 4;
    // From Play to the new game.
    static constexpr float kPlayDelay = 0.2f;
    static constexpr float kButtonRest = 0.5f;

    ShopForm();
    ~ShopForm() override;

    // Null when the dialog cannot initialise.
    static std::shared_ptr<ShopForm> create();

    // The form's initialisation, then the screen: the list, the first bird selected, the fade-in.
    bool init() override;
    // Redraws the selection ("ENotify_Refresh" too).
    void refresh(perch::Object* sender) override;
    // Fades out in 0.2 s and leaves.
    void closeForm(perch::Object* sender) override;

    // One row per bird of the catalogue, in file order.
    virtual void initItems();
    // The selection frames and the detail panel, from the current state.
    virtual void freshSelection();
    virtual void onClickedItemCallBack(perch::Widget* row);
    virtual void onClickedBuyCallBack(perch::Widget* button);
    virtual void onClickedPlayCallBack(perch::Widget* button);

    // --- what the shop shows -----------------------------------------------------------------
    int getSelectedItemID() const { return selectedItemID; }
    perch::Widget* getRootWidget() const { return rootWidget.get(); }
    perch::Widget* getItemPage() const { return itemPage; }
    perch::ListView* getItemListView() const { return itemListView; }
    // The rows' item ids in list order.
    std::vector<int> getRowIds() const;
    // The row of that item, or null.
    perch::Widget* getRow(int itemID) const;
    // The named widget of the detail panel, or null.
    perch::Widget* getDetailWidget(const std::string& name) const;

private:
    void buildInterface();
    // Whether the bird still has to be bought: not free and not usable.
    static bool isLocked(const DecoItem& item);

    std::shared_ptr<perch::Widget> rootWidget;
    perch::Widget* itemPage = nullptr;
    perch::ListView* itemListView = nullptr;
    int selectedItemID = 0;
    // Set once the shop fades out; it then takes no more taps.
    bool closing_ = false;
};
