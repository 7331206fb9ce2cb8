// Reading the jobs' logs back: whether a job is finished (its log ends with
// the closing summary record) and, for a finished one, its runs.
#include <fstream>
#include <nlohmann/json.hpp>

#include "sweep/balayage.hpp"

namespace Main {

namespace {

using json = nlohmann::json;

// The longest record line read: a run record holds its optimal programs in
// full, and programs may be large.
constexpr std::size_t max_octets_ligne = 256u << 20;
// How much of a log's end is read to find its last record; the closing
// record is a few hundred bytes.
constexpr std::streamoff fenetre_fin = 64 << 10;

// The last complete line of the file (ended by a line feed), when it is short
// enough to lie in the file's last fenetre_fin bytes.
std::optional<std::string> derniere_ligne(const std::filesystem::path& chemin) {
  std::ifstream f(chemin, std::ios::binary | std::ios::ate);
  if (!f) return std::nullopt;
  const std::streamoff taille = f.tellg();
  const std::streamoff debut = std::max<std::streamoff>(0, taille - fenetre_fin);
  f.seekg(debut);
  std::string fin(static_cast<std::size_t>(taille - debut), '\0');
  f.read(fin.data(), static_cast<std::streamsize>(fin.size()));
  if (!f || fin.empty() || fin.back() != '\n') return std::nullopt;
  fin.pop_back();
  const auto saut = fin.rfind('\n');
  if (saut == std::string::npos && debut > 0) return std::nullopt;
  return saut == std::string::npos ? fin : fin.substr(saut + 1);
}

// The "record" field of a record line, empty when the line is not one.
std::string genre(const std::string& ligne) {
  const json j = json::parse(ligne, nullptr, false);
  if (!j.is_object() || !j.contains("record") || !j["record"].is_string()) return {};
  return j["record"].get<std::string>();
}

}  // namespace

etat_tache etat(const tache& t) {
  std::error_code ec;
  const auto genre_fichier = std::filesystem::symlink_status(t.journal, ec).type();
  if (genre_fichier == std::filesystem::file_type::not_found) return etat_tache::Absente;
  // A link or a FIFO is never read (it could lead anywhere, or block): not a finished log.
  if (genre_fichier != std::filesystem::file_type::regular) return etat_tache::Incomplete;
  const auto derniere = derniere_ligne(t.journal);
  if (!derniere) return etat_tache::Incomplete;
  const std::string g = genre(*derniere);
  if (g == "summary") return etat_tache::Finie;
  if (g == "error") return etat_tache::Echouee;
  return etat_tache::Incomplete;
}

lot_journal lire_journal(const std::filesystem::path& journal) {
  std::ifstream f(journal, std::ios::binary);
  if (!f) throw ErreurBalayage(journal.string() + ": cannot open the log");
  lot_journal lot;
  int numero = 0;
  bool ouvert = false, clos = false;
  double somme_runs = 0;
  std::optional<double> cpu;
  auto erreur = [&](const std::string& m) {
    throw ErreurBalayage(journal.string() + ":" + std::to_string(numero) + ": " + m);
  };
  std::string ligne;
  while (true) {
    ligne.clear();
    // Lines are read by pieces so that one too long is refused before it fills memory.
    char c = 0;
    bool lu = false;
    while (f.get(c)) {
      lu = true;
      if (c == '\n') break;
      if (ligne.size() >= max_octets_ligne) {
        ++numero;
        erreur("a record line longer than " + std::to_string(max_octets_ligne) + " bytes");
      }
      ligne += c;
    }
    if (!lu) break;
    ++numero;
    if (c != '\n') erreur("the last record line is cut short");
    if (clos) erreur("a record after the closing summary");
    const json j = json::parse(ligne, nullptr, false);
    if (!j.is_object() || !j.contains("record") || !j["record"].is_string())
      erreur("not a log record (a JSON object with a \"record\" field)");
    const std::string g = j["record"].get<std::string>();
    try {
      if (numero == 1) {
        if (g != "batch") erreur("expected the opening \"batch\" record, found \"" + g + "\"");
        const json& p = j.at("parameters");
        if (!p.is_object()) erreur("the batch has no parameters (its configuration failed)");
        lot.nb_pgms = p.at("nb_pgms").get<int>();
        lot.premiere_graine = j.at("first_seed").get<std::uint64_t>();
        ouvert = true;
      } else if (g == "run") {
        run_lu r;
        if (j.at("success").get<bool>()) r.succes = j.at("generation").get<int>();
        r.generations = j.at("generations").get<int>();
        somme_runs += j.at("elapsed").get<double>();
        lot.runs.push_back(r);
      } else if (g == "summary") {
        if (j.contains("cpu")) cpu = j["cpu"].get<double>();
        clos = true;
      } else if (g == "error") {
        erreur("the batch ended on an error: " + j.value("message", std::string()));
      }
    } catch (const json::exception& e) {
      erreur(std::string("a \"") + g + "\" record without the expected fields (" + e.what() + ")");
    }
  }
  if (!ouvert) throw ErreurBalayage(journal.string() + ": an empty log");
  if (!clos) throw ErreurBalayage(journal.string() + ": the log has no closing summary record");
  // Each run is made on one core: without a measured CPU time, the runs' own
  // times add up to it.
  lot.secondes_cpu = cpu.value_or(somme_runs);
  return lot;
}

}  // namespace Main
