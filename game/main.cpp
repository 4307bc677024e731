/*
 * Process entry point; the runner's result becomes the exit code.
 */
#include "app/DesktopRunner.h"

int main(int argc, char** argv) {
    return runBramble(argc, argv);
}
