// The console's fixed texts: command help, computer and analysis help, about, credits, the
// farewell, and the command-line usage.
#pragma once

void print_help();
void print_comphelp();
void print_analyhelp();
void print_about();
void print_credits();
void print_goodbye();
void print_usage();
