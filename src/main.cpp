#include "console/startup.h"

int main(int argc, char** argv) {
    return varnokin_main(argc, argv);
}
