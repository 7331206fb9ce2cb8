// Whole files written so that a reader never sees half of one.
#pragma once

#include <filesystem>
#include <string_view>

namespace Plateforme {

// Writes contenu to chemin through a temporary file of the same directory,
// renamed over chemin once complete: chemin holds either its old content or
// the whole new one. Throws ErreurSortie (platform/sortie.hpp) naming chemin
// and the cause when it cannot be written; no temporary file is left behind.
void ecrit_fichier(const std::filesystem::path& chemin, std::string_view contenu);

}  // namespace Plateforme
