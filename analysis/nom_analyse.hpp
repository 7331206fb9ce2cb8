// The name of longemur-analyse, which opens each of its messages.
#pragma once

#include <string_view>

namespace Analyse {

inline constexpr std::string_view nom_analyse = "longemur-analyse";

}  // namespace Analyse
