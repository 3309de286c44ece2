// A first payload log for a staging folder, by plain rules, for the release engineer to edit.
#pragma once

#include <filesystem>
#include <string>

// The log's bytes (8-bit, CR LF): every subfolder as "Make Dir: ", every file below "x64\" as
// "File Copy x64: ", the portable starter as "File Copy prt: ", every other file as "File Copy: ",
// in a stable order (folders before the files they hold). The log itself is not listed.
std::string PayloadLogFor(const std::filesystem::path& staging);
