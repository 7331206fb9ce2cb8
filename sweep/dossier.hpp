// A sweep's folder is the user's own: the sweep creates it, and refuses one
// that is a symbolic link, belongs to another user or that others may write,
// where they could plant a link or a FIFO in place of its files. Its files are
// opened without following a link and without blocking on a FIFO, and written
// beside and renamed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Balayage {

// Throws ErreurBalayage when chemin holds a control character (bytes 0 to 31
// and 127, and U+0080 to U+009F in UTF-8): a line feed would end a line of a
// job list or of a script, an escape would reach the terminal. quoi names it
// in the message ("the sweep folder").
void refuse_controles(std::string_view chemin, std::string_view quoi);

// chemin as a message shows it (Plateforme::nom_affichable): no control
// character reaches the terminal.
std::string montre(std::string_view chemin);

// Creates dossier when it is absent (mode 0755 less the umask, and its
// missing parents likewise), then checks it as verifie_dossier does.
void cree_dossier(const std::filesystem::path& dossier);

// Throws ErreurBalayage, saying why and what to do, unless dossier is a
// directory that is not a symbolic link, belongs to the effective user and
// that neither its group nor others may write.
void verifie_dossier(const std::filesystem::path& dossier);

// Opens chemin, a file of a sweep's folder, for reading without following a
// symbolic link and without blocking on a FIFO. Returns a descriptor (closed
// on exec) of a regular file, or -1 when nothing is there. Throws
// ErreurBalayage when something else stands there.
int ouvre_lecture(const std::filesystem::path& chemin);

// Throws ErreurBalayage when something that is not a regular file (a link, a
// FIFO, a folder) stands at chemin, a file of a sweep's folder.
void refuse_non_regulier(const std::filesystem::path& chemin);

// Writes contenu to chemin, a file of a sweep's folder, beside it and renamed
// over it, so that a reader sees the old content or the whole new one. Throws
// ErreurBalayage, leaving it as it was, when chemin is not a regular file.
void ecrit_dans_dossier(const std::filesystem::path& chemin, std::string_view contenu);

}  // namespace Balayage
