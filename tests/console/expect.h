// Small text checks shared by the console's transcript tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The pieces must appear in this order, each after the end of the one before.
inline ::testing::AssertionResult in_order(const std::string& text,
                                           const std::vector<std::string>& pieces) {
    size_t at = 0;
    for (const std::string& p : pieces) {
        size_t found = text.find(p, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure()
                   << "missing \"" << p << "\" after offset " << at << " in:\n"
                   << text;
        at = found + p.size();
    }
    return ::testing::AssertionSuccess();
}

inline size_t count_of(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
    return n;
}

// The text of the last "FEN is: " line.
inline std::string last_fen(const std::string& text) {
    size_t at = text.rfind("FEN is: ");
    if (at == std::string::npos) return "";
    size_t end = text.find('\n', at);
    return text.substr(at + 8, end - at - 8);
}
