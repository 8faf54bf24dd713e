// Tests of writers: while a FileSizeLimit lives, files may grow only to the given size, and a
// write beyond fails with an error as it would on a full disk.
#pragma once

#include <signal.h>
#include <sys/resource.h>

struct FileSizeLimit {
    rlimit saved;
    void (*saved_handler)(int);
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        saved_handler = signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending us
        rlimit small = saved;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, saved_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};
