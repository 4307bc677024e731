#pragma once

class Console;
class ConsoleHost;

// Every part of the game's console (play, menu, rewards, settings, shop, bot): what a script run
// has, but for the commands that need the program's window.
void registerGameAutomation(Console& console, ConsoleHost& host);
