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

// The lines of a text, without their newlines.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}

// The text of the last "FEN is: " line.
inline std::string last_fen(const std::string& text) {
    size_t at = text.rfind("FEN is: ");
    if (at == std::string::npos) return "";
    size_t end = text.find('\n', at);
    return text.substr(at + 8, end - at - 8);
}
