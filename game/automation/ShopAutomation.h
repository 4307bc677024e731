#pragma once

class Console;

// The shop's part of the console: `save KEY VALUE`, `tap item:ID`, and the `shop`, `alert`,
// `confirm` and `figure` fields of `state`.
void registerShopAutomation(Console& console);
