// Test helper: a copy of the repository's files, as a fresh clone has them.
#pragma once

#include <filesystem>

namespace Soutien {

// Copies into cible (created when absent) the files of the repository at
// source: those git tracks or would track (untracked files that .gitignore
// does not exclude), or, without git, every file outside the build folders
// (build*) and .git. Keeps the executable bits. Throws std::runtime_error
// when a file cannot be copied.
void copie_depot(const std::filesystem::path& source, const std::filesystem::path& cible);

}  // namespace Soutien
