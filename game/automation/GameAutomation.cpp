/*
 * Puts the parts on one console by calling their registration functions in turn; the bot's part
 * alone is also handed the host, the others work through the console.
 */
#include "automation/GameAutomation.h"

#include "automation/BotAutomation.h"
#include "automation/Console.h"
#include "automation/NavAutomation.h"
#include "automation/PlayAutomation.h"
#include "automation/RewardAutomation.h"
#include "automation/SettingsAutomation.h"
#include "automation/ShopAutomation.h"

void registerGameAutomation(Console& console, ConsoleHost& host) {
    registerPlayAutomation(console);
    registerNavAutomation(console);
    registerRewardAutomation(console);
    registerSettingsAutomation(console);
    registerShopAutomation(console);
    registerBotAutomation(console, host);
}
