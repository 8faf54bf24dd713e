#include "console/loop.h"

int command_loop() {
    return 1;
}
