// Entry points of the game on Android: the JVM hands over its handle when the library loads,
// and SDL's activity starts the game on its own thread through SDL_main.
#include <SDL.h>
#include <jni.h>

#include "app/DesktopRunner.h"
#include "engine/platform/Jni.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    perch::Jni::setJavaVM(vm);
    return JNI_VERSION_1_6;
}

extern "C" int SDL_main(int argc, char* argv[]) {
    return runBramble(argc, argv);
}
