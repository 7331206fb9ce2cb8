// Test helpers: a whole file read back, and the files of the test data folder.
#pragma once

#include <filesystem>
#include <string>

namespace Soutien {

// The whole content of the file f, byte for byte. Throws std::runtime_error
// naming f when it cannot be read (absent, unreadable), so that a test never
// compares two empty texts in place of two missing files.
std::string lit_fichier(const std::filesystem::path& f);

// The whole content of f, or "" when it cannot be read: for what a test waits
// to appear (a log not written yet) or what may vanish (a process of /proc).
std::string lit_si_present(const std::filesystem::path& f);

// The whole content of nom, a file of the test data folder (tests/data).
std::string donnee(const std::string& nom);

// The path of nom in the test data folder.
std::string chemin_donnee(const std::string& nom);

}  // namespace Soutien
