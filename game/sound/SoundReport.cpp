/*
 * Builds the one shared report on the first get() call and keeps it until the process ends.
 */
#include "sound/SoundReport.h"

SoundReport& SoundReport::get() {
    static SoundReport report;
    return report;
}
