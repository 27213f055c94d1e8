#pragma once
// Reading a file back whole in a test, bypassing the code under test.

#include <fstream>
#include <iterator>
#include <string>

// The file's bytes as they are on disk; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
