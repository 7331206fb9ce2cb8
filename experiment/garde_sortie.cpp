#include "experiment/garde_sortie.hpp"

namespace Experience {

const char* contenu_longemur(std::string_view debut) {
  const std::size_t p = debut.find_first_not_of(" \t\r\n");
  if (p == std::string_view::npos) return nullptr;
  const std::string_view texte = debut.substr(p);
  // A log's first record, and a run's header, as the batch writes them.
  if (texte.starts_with("{\"record\"")) return "a longemur log";
  if (texte.starts_with("----------====test ")) return "a longemur batch output";
  return nullptr;
}

std::string garde_lot(std::string_view debut) {
  const char* quoi = contenu_longemur(debut);
  if (quoi == nullptr) return {};
  return std::string("it holds ") + quoi +
         " (to continue a stopped batch: longemur --resume LOG; to replace it: --replace)";
}

}  // namespace Experience
