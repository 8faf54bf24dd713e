/*
 * Defines the one score table that evaluation and prefetch share.
 */
#include "eval/eval_cache.h"

// Static storage, so zeroed at start: 65536 16-byte entries, 1 MiB.
EvalCache eval_cache;
