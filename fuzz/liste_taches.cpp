// Fuzz target of the sweep's job list (DIR/jobs.txt), which "longemur-sweep
// job DIR N" reads to run job N: the header, every job line, the field
// encoding and the list's identity. An input is "N\n" (the job to read, at most
// six digits; job 0 without it) and then the list; a header whose identity is
// sixteen '?' is given the identity of the lines that follow, so that inputs
// reach the jobs' own checks. It must end in a job whose command and files
// are the list's, or in ErreurBalayage naming the list (and its line); a
// crash, a sanitizer report or any other exception is a finding. Every field
// must also come back from its encoding.
#include "sweep/liste_taches.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "commun/options.hpp"
#include "experiment/configuration.hpp"
#include "fuzz/support/outils.hpp"
#include "sweep/dossier.hpp"
#include "sweep/taches.hpp"

namespace {

using Fuzz::exige;

const std::string longemur = "/fuzz/bin/longemur";

// A folder of this process for the list, removed at exit.
const std::filesystem::path& dossier() {
  static const std::filesystem::path d = [] {
    char modele[] = "/tmp/longemur-fuzz-jobs-XXXXXX";
    if (::mkdtemp(modele) == nullptr) Fuzz::echec("cannot make the list's folder");
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dossier(), ec);
    });
    return std::filesystem::path(modele);
  }();
  return d;
}

// The identity the list's header gives its job lines (a 64-bit FNV-1a of
// each line and its line feed), as 16 hexadecimal digits.
std::string identite(std::string_view lignes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  const auto melange = [&h](std::string_view s) {
    for (const unsigned char c : s) {
      h ^= c;
      h *= 0x100000001b3ULL;
    }
  };
  while (!lignes.empty()) {
    const std::size_t fin = lignes.find('\n');
    if (fin == std::string_view::npos) break;  // a cut line: refused anyway
    melange(lignes.substr(0, fin));
    melange("\n");
    lignes.remove_prefix(fin + 1);
  }
  char t[17];
  std::snprintf(t, sizeof t, "%016llx", static_cast<unsigned long long>(h));
  return t;
}

// The list an input stands for, its placeholder identity filled in.
std::string liste(std::string_view texte) {
  const std::size_t fin = texte.find('\n');
  std::string entete(texte.substr(0, fin));
  const std::string_view reste =
      fin == std::string_view::npos ? std::string_view() : texte.substr(fin + 1);
  if (const std::size_t p = entete.find(std::string(16, '?')); p != std::string::npos)
    entete.replace(p, 16, identite(reste));
  return fin == std::string_view::npos ? entete : entete + "\n" + std::string(reste);
}

void ecrit(const std::string& texte) {
  const std::string chemin = (dossier() / Balayage::nom_liste).string();
  const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Fuzz::echec("cannot write the list");
  for (std::size_t k = 0; k < texte.size();) {
    const ssize_t n = ::write(fd, texte.data() + k, texte.size() - k);
    if (n <= 0) Fuzz::echec("cannot write the list");
    k += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

bool controle(std::string_view s) {
  for (const unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

void verifie_tache(const Balayage::Tache& t, long long numero) {
  exige(t.numero == numero, "another job read");
  const std::vector<std::string>& a = t.arguments;
  exige(a.size() >= 7 && a[0] == longemur && a[1] == "--config", "a command of another program");
  exige(std::filesystem::path(a[2]).is_absolute() && !controle(a[2]),
        "a configuration path not absolute, or with control characters");
  exige(t.journal.parent_path() == dossier() / "logs" && t.journal.extension() == ".jsonl",
        "a log outside the sweep's folder of logs");
  exige(t.sortie.parent_path() == t.journal.parent_path() && t.sortie.stem() == t.journal.stem() &&
            t.sortie.extension() == ".out",
        "an output apart from its log");
  const std::string nom = t.journal.stem().string();
  exige(!nom.empty() && nom != "." && nom != ".." && !controle(nom),
        "a job's name unfit for files");
  std::size_t i = 3;
  for (; i + 1 < a.size() && a[i] == "--set"; i += 2) Experience::lire_surcharge(a[i + 1]);
  exige(i + 4 == a.size() && a[i] == "--seed" && a[i + 1] == std::to_string(t.graine) &&
            a[i + 2] == "--log" && a[i + 3] == t.journal.string(),
        "a command that does not end with the job's seed and log");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  std::string_view entree(reinterpret_cast<const char*>(donnees), taille);
  long long numero = 0;
  std::size_t k = 0;
  while (k < entree.size() && k < 6 && entree[k] >= '0' && entree[k] <= '9')
    numero = numero * 10 + (entree[k++] - '0');
  if (k > 0 && k < entree.size() && entree[k] == '\n') entree.remove_prefix(k + 1);
  // Every field comes back from its encoding, which is printable and blank-free.
  const std::string code = Balayage::encode_champ(entree);
  for (const unsigned char c : code) exige(c > ' ' && c <= '~', "an encoded byte not printable");
  exige(Balayage::decode_champ(code) == std::string(entree), "a field not decoded as it was");

  ecrit(liste(entree));
  const std::string nom_liste = Balayage::montre((dossier() / Balayage::nom_liste).string());
  Balayage::Tache t;
  const auto erreur = Fuzz::erreur_attendue<Balayage::ErreurBalayage>(
      [&] { t = Balayage::lit_tache(dossier(), numero, longemur, std::nullopt); });
  if (erreur) {
    exige(erreur->rfind(nom_liste + ":", 0) == 0 || erreur->rfind("no job ", 0) == 0,
          "an error that names neither the list nor the job: " + *erreur);
    return 0;
  }
  // Its overrides read as the command line reads them: an error here is a finding.
  if (Fuzz::erreur_attendue<Commun::ErreurOptions>([&] { verifie_tache(t, numero); }))
    Fuzz::echec("a job whose override the command line refuses");
  return 0;
}
