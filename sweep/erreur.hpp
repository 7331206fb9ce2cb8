// The sweep's name and its refusal, shared by every part of longemur-sweep.
#pragma once

#include <string>
#include <string_view>

#include "commun/refus.hpp"

namespace Balayage {

// The sweep's name, which opens each of its messages on standard error.
inline constexpr std::string_view nom_balayage = "longemur-sweep";

// A sweep file, a folder, a log or a job that cannot be used, a refusal of
// the sweep (status 2); the message names the file, the line when there is
// one, and what was expected.
class ErreurBalayage : public Commun::Refus {
 public:
  explicit ErreurBalayage(const std::string& message) : Commun::Refus(message) {}
};

}  // namespace Balayage
