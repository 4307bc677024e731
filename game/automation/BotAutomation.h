#pragma once

class Console;
class ConsoleHost;

// `bot N`: the built-in player makes up to N moves on the running board, so a script can reach
// a busy board or the end of a game without spelling out every cell.
void registerBotAutomation(Console& console, ConsoleHost& host);
