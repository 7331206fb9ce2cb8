// A small file of the system (/proc, /sys) read whole, no further than a bound.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace Plateforme {

// At most max bytes of the file at chemin, opened without blocking (a FIFO
// gives what is there, nothing); empty when it cannot be opened.
std::string lit_borne(const std::filesystem::path& chemin, std::size_t max);

}  // namespace Plateforme
