// What a longemur log or batch output looks like from its first bytes, for the
// writers that must not replace one without being told to (a batch's --log
// and --output, the report's tables, figures and pages).
#pragma once

#include <string>
#include <string_view>

namespace Experience {

// "a longemur log" or "a longemur batch output" when debut, a file's first
// bytes, starts like one (blank space skipped); null otherwise.
const char* contenu_longemur(std::string_view debut);

// The guard of a batch's log and text output (a Plateforme::Garde): the
// reason to refuse replacing a file that holds a longemur log or batch
// output, with the ways on (--resume, --replace); empty to go on.
std::string garde_lot(std::string_view debut);

}  // namespace Experience
