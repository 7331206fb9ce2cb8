// The printer's worked examples: a tree in prefix notation and the exact text
// that affiche prints for it, shared by the printer's and the reader's tests.
#pragma once

namespace Soutien {

struct ExempleAffichage {
  const char* arbre;
  const char* texte;
};

inline constexpr ExempleAffichage exemples_affichage[] = {
    {"Nord", "(nord)\n"},
    // Vide's label breaks the line: its ")" stands alone on the next line.
    {"Vide", "(()\n)\n"},
    {"Si N Nord Ou E Non Zero",
     "(SI (n)\n"
     "    (nord)\n"
     "    (OU (e)\n"
     "        (NON (0))))\n"},
    {"Si Et NO Non Ou S E Si O Ouest Sud Est",
     "(SI (ET (no)\n"
     "        (NON (OU (s)\n"
     "                 (e))))\n"
     "    (SI (o)\n"
     "        (ouest)\n"
     "        (sud))\n"
     "    (est))\n"},
    // The line break inside Vide's text leaves its ")" in column 0; the next child is still at 4.
    {"Si Vide Nord Sud",
     "(SI (()\n"
     ")\n"
     "    (nord)\n"
     "    (sud))\n"},
    // The Si stands at column 5, after "(NON ", so its later children are at 9.
    {"Non Si N Est Ouest",
     "(NON (SI (n)\n"
     "         (est)\n"
     "         (ouest)))\n"},
};

}  // namespace Soutien
