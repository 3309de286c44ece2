// The fixed file version of a Windows image (VS_FIXEDFILEINFO in its version resource), read
// from the file's bytes, so that the check runs on any build server.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct FixedFileVersion {
    uint16_t major = 0, minor = 0, build = 0, revision = 0;
};

// False with the reason when the file is no PE image or carries no fixed file version.
bool ReadFixedFileVersion(const std::filesystem::path& image, FixedFileVersion& version, std::string& problem);
bool FixedFileVersionOf(const std::string& image, FixedFileVersion& version, std::string& problem);
