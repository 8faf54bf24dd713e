// Program start: working path, banners, start-up tables, options, and the command loop.
#pragma once

int varnokin_main(int argc, char** argv);
