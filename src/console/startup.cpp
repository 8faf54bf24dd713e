#include "console/startup.h"

int varnokin_main(int, char**) {
    return 0;
}
