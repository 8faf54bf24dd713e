/*
 * Shows the note of the bound that was crossed, if any, then clamps.
 */
#include "files/setting_ranges.h"

#include "io/console.h"

int32_t clamp_with_note(int64_t v, const SettingRange& r) {
    const char* note = v > r.hi ? r.high_note : v < r.lo ? r.low_note : nullptr;
    if (note) con_write(note);
    return clamp_setting(v, r);
}
