// File names as the tools show them on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace Plateforme {

// nom as a message may show it on a terminal: UTF-8 characters as they are,
// but each control character (C0, DEL and C1, which start a terminal's escape
// sequences) and each byte that is not part of a valid UTF-8 character
// written \xHH, so that a name can neither move the cursor, nor recolour,
// retitle or clear the terminal. What comes out is printable ASCII and UTF-8
// only, so escaping it again changes nothing: a whole message holding names
// already escaped may be escaped once more.
std::string nom_affichable(std::string_view nom);

}  // namespace Plateforme
