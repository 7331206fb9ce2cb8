/*
 * Compares what the printers of Util write, character for character, with text written out by
 * hand. The trees come from lire_prefixe, which builds them from names in prefix order, and their
 * stored heights are then overwritten where a test needs wrong ones. The plain layout must ignore
 * those heights and the second layout must show them. A stream buffer that tells held text from
 * flushed text then separates the printers that flush from the helpers that do not.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

#include "tests/support/exemples_affichage.hpp"
#include "tests/support/prefixe.hpp"
#include "trees/util.hpp"

namespace {

using Soutien::Hauteurs;
using Soutien::lire_prefixe;
using Typage::Elt;
using Typage::prog;

struct Cas {
  const char* arbre;
  const char* texte;
};

TEST(Affiche, PrintsTheLayoutExactly) {
  const Cas cas[] = {
      {"Et Un Ou Zero S",
       "(ET (1)\n"
       "    (OU (0)\n"
       "        (s)))\n"},
      {"Ou Ouest Et NE Si SO SE Est",
       "(OU (ouest)\n"
       "    (ET (ne)\n"
       "        (SI (so)\n"
       "            (se)\n"
       "            (est))))\n"},
  };
  // The string form and the stream form go through the same expected text, so the two cannot drift
  // apart.
  auto verifie = [](const char* arbre, const char* texte) {
    const prog p = lire_prefixe(arbre);
    EXPECT_EQ(Util::texte(p), texte) << arbre;
    std::ostringstream out;
    Util::affiche(p, out);
    EXPECT_EQ(out.str(), texte) << arbre;
  };
  for (const auto& e : Soutien::exemples_affichage) verifie(e.arbre, e.texte);
  for (const Cas& c : cas) verifie(c.arbre, c.texte);
}

TEST(Affiche, EveryLeafLabel) {
  const Cas cas[] = {{"Nord", "(nord)\n"}, {"Ouest", "(ouest)\n"}, {"Est", "(est)\n"},
                     {"Sud", "(sud)\n"},   {"N", "(n)\n"},         {"NO", "(no)\n"},
                     {"NE", "(ne)\n"},     {"O", "(o)\n"},         {"E", "(e)\n"},
                     {"SO", "(so)\n"},     {"SE", "(se)\n"},       {"S", "(s)\n"},
                     {"Zero", "(0)\n"},    {"Un", "(1)\n"}};
  for (const Cas& c : cas) EXPECT_EQ(Util::texte(lire_prefixe(c.arbre)), c.texte);
}

TEST(Affiche, IgnoresStoredHeights) {
  const char* arbre = "Si Et NO Non Ou S E Si O Ouest Sud Est";
  prog p = lire_prefixe(arbre);
  // Both values are impossible heights, one on the root and one on the Non under Et, so a printer
  // that used them for its layout would differ from the exact tree.
  p.racine().haut = 123;
  p.enfant(0).enfant(1).haut = -4;
  EXPECT_EQ(Util::texte(p), Util::texte(lire_prefixe(arbre, Hauteurs::Exactes)));
}

TEST(AffAux, IndentsFromTheGivenColumnWithoutLineFeed) {
  std::ostringstream out;
  // The caller has already reached column 6, so the first line gets no indent. "(OU " is 4 wide,
  // which puts the second child at 6 + 4 = 10 blanks.
  Util::aff_aux(lire_prefixe("Ou N Non E"), 6, out);
  EXPECT_EQ(out.str(),
            "(OU (n)\n"
            "          (NON (e)))");
}

TEST(PrintEsp, BlanksOnlyForPositiveCounts) {
  for (int n : {-3, 0, 1, 7}) {
    std::ostringstream out;
    Util::print_esp(n, out);
    EXPECT_EQ(out.str(), std::string(static_cast<std::size_t>(n > 0 ? n : 0), ' ')) << n;
  }
}

TEST(Affiche2, ShowsStoredHeightsNotExactOnes) {
  prog nord = Typage::feuille(Elt::Nord);
  EXPECT_EQ(Util::texte2(nord), "(nord(1))\n");
  EXPECT_EQ(Util::texte2(lire_prefixe("Non Un")), "(NON(1) (1(1)))\n");
  // Children stand 7 columns in under Si, Ou and Et and 8 under Non, whatever the digits.
  prog p = lire_prefixe("Si Vide Non Ou N E Zero");
  // Two digits make "(SI(12) " 8 wide, yet the later children stay at 7. The operands of OU start
  // at 7 + 8 = 15, and its second one at 15 + 7 = 22.
  p.racine().haut = 12;
  p.enfant(1).haut = 9;
  EXPECT_EQ(Util::texte2(p),
            "(SI(12) (()\n"
            ")\n"
            "       (NON(9) (OU(1) (n(1))\n"
            "                      (e(1))))\n"
            "       (0(1)))\n");
  // Exactes matters here: without it the OU would store 1, as the NON above a leaf does earlier.
  EXPECT_EQ(Util::texte2(lire_prefixe("Ou Sud S", Hauteurs::Exactes)),
            "(OU(2) (sud(1))\n"
            "       (s(1)))\n");
}

TEST(Affiche2, ExactHeightsOfADeepTree) {
  EXPECT_EQ(
      Util::texte2(lire_prefixe("Si Si Ouest S Zero Si Sud E Un Ou Nord Ouest", Hauteurs::Exactes)),
      "(SI(3) (SI(2) (ouest(1))\n"
      "              (s(1))\n"
      "              (0(1)))\n"
      "       (SI(2) (sud(1))\n"
      "              (e(1))\n"
      "              (1(1)))\n"
      "       (OU(2) (nord(1))\n"
      "              (ouest(1))))\n");
}

// A stream buffer that holds everything written until the stream is flushed.
class TamponRetenu : public std::streambuf {
 public:
  std::string retenu;
  std::string livre;

 protected:
  // No put area is ever set, so single characters arrive here and strings in xsputn. The result
  // must differ from eof, or the stream would take the write as failed.
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) retenu += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    retenu.append(s, static_cast<std::size_t>(n));
    return n;
  }
  // Reached through the stream's flush. Text is appended, so the order of writing survives several
  // flushes.
  int sync() override {
    livre += retenu;
    retenu.clear();
    return 0;
  }
};

TEST(Affiche, FlushesEverythingWrittenBefore) {
  for (auto imprime : {&Util::affiche, &Util::affiche2}) {
    TamponRetenu tampon;
    std::ostream out(&tampon);
    out << "avant\n";
    imprime(lire_prefixe("Non Nord"), out);
    // Nothing held back means the flush came after the last character. "avant\n" is 6 long, so a
    // size above 6 shows that the program was delivered too.
    EXPECT_EQ(tampon.retenu, "");
    EXPECT_EQ(tampon.livre.substr(0, 6), "avant\n");
    EXPECT_GT(tampon.livre.size(), 6u);
  }
}

TEST(AffAux, DoesNotFlush) {
  TamponRetenu tampon;
  std::ostream out(&tampon);
  Util::aff_aux(lire_prefixe("Nord"), 0, out);
  Util::print_esp(2, out);
  // The two trailing blanks come from print_esp. Both helpers leave the moment of flushing to
  // their caller.
  EXPECT_EQ(tampon.retenu, "(nord)  ");
  EXPECT_EQ(tampon.livre, "");
}

}  // namespace
