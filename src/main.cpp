#include "console/startup.h"
#include "io/input.h"

int main(int argc, char** argv) {
    // Standard input unbuffered before the first prompt: the program never reads ahead of the
    // line it is answering.
    input_from_stdin();
    return varnokin_main(argc, argv);
}
