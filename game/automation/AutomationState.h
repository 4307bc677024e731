#pragma once

#include "sound/SoundReport.h"

// What the automation console reports beyond the scene graph: the music and effects the sound
// manager notes. (The console asks the platform bridge itself whether a video is ready.)
using AutomationState = SoundReport;
