// File names as the tools show them on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace Plateforme {

// nom as a message may show it on a terminal: UTF-8 characters as they are,
// but each control character (C0, DEL and C1, which start a terminal's escape
// sequences), each byte that is not part of a valid UTF-8 character and the
// backslash written \xHH (the backslash as \\), so that a name can neither
// move the cursor, recolour or retitle the terminal, nor pass for another.
// A name made only of printable ASCII other than the backslash comes out as
// it went in.
std::string nom_affichable(std::string_view nom);

}  // namespace Plateforme
