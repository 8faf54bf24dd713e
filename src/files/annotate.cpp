#include "files/annotate.h"

void annotate_game(Book&, int, int) {}
