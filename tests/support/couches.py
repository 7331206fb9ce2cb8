#!/usr/bin/env python3
"""The layering check: every source file of a declared folder includes headers
of its own folder or of the folders it may use, never one of a folder above
it or beside it, nor any other file of the source tree; and what it declares
at file level is in its folder's namespaces (an entry's main and anonymous
namespaces aside).

usage: python3 -I couches.py COUCHES ROOT

COUCHES holds one line per folder, "folder (Namespace...): used...", as CMake
writes it (build/couches.txt): the namespaces its files open, then the
folders it may use, transitively. ROOT is the source tree to check. Prints one
line per fault, "path:line: ...", and exits with 1 when there is any, 2 when
the arguments cannot be used, 0 otherwise.
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]*)[>"]')
SOURCES = {".cpp", ".hpp", ".h"}


# "folder (Namespace...)" before the colon of a line of COUCHES.
DOSSIER = re.compile(r"\s*([^\s():]+)\s*\(([A-Za-z_][A-Za-z0-9_]*(?:\s+[A-Za-z_][A-Za-z0-9_]*)*)\)\s*")


def lit_couches(chemin):
    """The folders in declaration order: for each, the set it may use and the
    set of its namespaces."""
    couches, espaces = {}, {}
    for numero, ligne in enumerate(chemin.read_text(encoding="utf-8").splitlines(), 1):
        if not ligne.strip():
            continue
        tete, deux_points, permis = ligne.partition(":")
        m = DOSSIER.fullmatch(tete)
        if not deux_points or not m:
            raise ValueError(f"{chemin}:{numero}: expected 'folder (Namespace...): used...', "
                             f"found {ligne!r}")
        couches[m.group(1)] = set(permis.split())
        espaces[m.group(1)] = m.group(2).split()
    return couches, espaces


# What the namespace scan skips: comments, string and character literals (raw
# strings too) and preprocessor lines; what it looks for: braces and
# "namespace NAME" (NAME may be qualified, A::B).
JETONS = re.compile(r"""
    (?P<ligne>//[^\n]*) | (?P<bloc>/\*.*?\*/)
  | (?P<brut>R"(?P<delim>[^()\\\s]{0,16})\(.*?\)(?P=delim)")
  | (?P<chaine>"(?:\\.|[^"\\\n])*") | (?P<car>(?<![A-Za-z0-9_])'(?:\\.|[^'\\\n])+')
  | (?P<pre>^[ \t]*\#(?:\\\n|[^\n])*)
  | (?P<ns>(?<![A-Za-z0-9_])namespace\s+(?P<nom>[A-Za-z_][A-Za-z0-9_]*(?:\s*::\s*[A-Za-z_][A-Za-z0-9_]*)*)\s*(?P<suite>[{=]))
  | (?P<ouvre>\{) | (?P<ferme>\})
""", re.VERBOSE | re.DOTALL | re.MULTILINE)


def espaces_ouverts(texte):
    """The named namespaces a file opens at file level: (line, name) each."""
    profondeur = 0
    for m in JETONS.finditer(texte):
        if m.group("ouvre"):
            profondeur += 1
        elif m.group("ferme"):
            profondeur = max(0, profondeur - 1)
        elif m.group("ns"):
            if m.group("suite") == "{":
                if profondeur == 0:
                    yield texte.count("\n", 0, m.start()) + 1, re.sub(r"\s+", "", m.group("nom"))
                profondeur += 1


def fautes_d_espace(relatif, texte, dossier, espaces):
    """The faults of one file: a namespace it opens that is not its folder's."""
    for numero, nom in espaces_ouverts(texte):
        premier = nom.split("::", 1)[0]
        if premier not in espaces[dossier]:
            yield (f"{relatif}:{numero}: namespace {nom}: {dossier}/ declares in "
                   f"{' '.join(espaces[dossier])} only")


def fautes_du_fichier(racine, fichier, dossier, couches, espaces):
    """The faults of one file: what it includes that its folder may not use,
    then the namespaces it opens that are not its folder's."""
    permis = couches[dossier] | {dossier}
    relatif = fichier.relative_to(racine).as_posix()
    texte = fichier.read_text(encoding="utf-8", errors="replace")
    yield from fautes_d_include(racine, relatif, texte, dossier, couches, permis)
    yield from fautes_d_espace(relatif, texte, dossier, espaces)


def fautes_d_include(racine, relatif, texte, dossier, couches, permis):
    for numero, ligne in enumerate(texte.splitlines(), 1):
        m = INCLUDE.match(ligne)
        if not m:
            continue
        guillemets, nom = m.group(1) == '"', m.group(2)
        premier = nom.split("/", 1)[0]
        if guillemets and (nom.startswith("../") or "/../" in nom):
            yield f"{relatif}:{numero}: includes \"{nom}\": a path climbing out of its folder"
        elif "/" not in nom or premier in permis:
            continue
        elif premier in couches:
            yield (f"{relatif}:{numero}: includes \"{nom}\": {dossier}/ may use "
                   f"{' '.join(sorted(permis - {dossier})) or 'no other folder'}, not {premier}/")
        elif guillemets and (racine / premier).is_dir():
            yield f"{relatif}:{numero}: includes \"{nom}\": {premier}/ is no folder {dossier}/ may use"


def main(arguments):
    if len(arguments) != 2:
        print("usage: python3 -I couches.py COUCHES ROOT", file=sys.stderr)
        return 2
    racine = pathlib.Path(arguments[1])
    try:
        couches, espaces = lit_couches(pathlib.Path(arguments[0]))
    except (OSError, ValueError) as e:
        print(f"couches.py: {e}", file=sys.stderr)
        return 2
    if not racine.is_dir():
        print(f"couches.py: {racine}: not a folder", file=sys.stderr)
        return 2
    fautes = []
    for dossier in couches:
        base = racine / dossier
        if not base.is_dir():
            continue
        for fichier in sorted(base.rglob("*")):
            if fichier.suffix in SOURCES and fichier.is_file():
                fautes.extend(fautes_du_fichier(racine, fichier, dossier, couches, espaces))
    for faute in fautes:
        print(faute)
    return 1 if fautes else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
