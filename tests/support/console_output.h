// What a piece of code writes to the console stream, for tests of any layer.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "io/console.h"

// Runs fn with the console captured and returns what it wrote; nothing may reach standard
// output.
inline std::string output_of(const std::function<void()>& fn) {
    std::string err, out;
    console_capture(&err, &out);
    fn();
    console_capture(nullptr, nullptr);
    EXPECT_EQ(out, "");
    return err;
}
