#pragma once

class Console;
class GameOverForm;
class PlayForm;

// The play screen's console command `cell C R`, and the `play` and `gameover` fields of
// `state`.
void registerPlayAutomation(Console& console);

// The play screen of the running scene, or null.
PlayForm* runningPlayForm();

// The game-over dialog of the running scene, or null.
GameOverForm* runningGameOver();
