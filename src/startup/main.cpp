/*
 * Passes the process's arguments to StartupMain and returns its result as exit status.
 */
#include "startup/startup.h"

int main(int argc, char** argv) {
    return vorn::StartupMain(argc, argv);
}
