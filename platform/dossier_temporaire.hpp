// A private folder for the files a helper program writes before they are
// installed where the user asked (a figure drawn by Python).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Plateforme {

// A new folder of the system's temporary folder, made by mkdtemp (mode 0700,
// never an existing one, whoever else writes there), removed with what it
// holds when the object goes.
class DossierTemporaire {
 public:
  // prefixe starts its name ("longemur-report"). Throws ErreurSortie
  // (platform/sortie.hpp) naming the cause when it cannot be made.
  explicit DossierTemporaire(std::string_view prefixe);
  ~DossierTemporaire();
  DossierTemporaire(const DossierTemporaire&) = delete;
  DossierTemporaire& operator=(const DossierTemporaire&) = delete;

  const std::filesystem::path& chemin() const { return chemin_; }
  // Removes it now (the destructor then does nothing).
  void supprime() noexcept;
  // The content of the regular file nom of the folder (a link is not
  // followed); empty when there is none, or when it holds more than max bytes.
  std::optional<std::string> lit(const std::string& nom, std::size_t max) const;

 private:
  std::filesystem::path chemin_;
};

}  // namespace Plateforme
