#!/usr/bin/env python3
"""The layering check: every source file of a declared folder includes headers
of its own folder or of the folders it may use, never one of a folder above
it or beside it, nor any other file of the source tree.

usage: python3 -I couches.py COUCHES ROOT

COUCHES holds one line per folder, "folder: used...", as CMake writes it
(build/couches.txt): the folders each may use, transitively. ROOT is the
source tree to check. Prints one line per fault, "path:line: ...", and exits
with 1 when there is any, 2 when the arguments cannot be used, 0 otherwise.
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]*)[>"]')
SOURCES = {".cpp", ".hpp", ".h"}


def lit_couches(chemin):
    """The folders in declaration order, with the set each may use."""
    couches = {}
    for numero, ligne in enumerate(chemin.read_text(encoding="utf-8").splitlines(), 1):
        if not ligne.strip():
            continue
        dossier, deux_points, permis = ligne.partition(":")
        if not deux_points or not dossier.strip():
            raise ValueError(f"{chemin}:{numero}: expected 'folder: used...', found {ligne!r}")
        couches[dossier.strip()] = set(permis.split())
    return couches


def fautes_du_fichier(racine, fichier, dossier, couches):
    """The faults of one file: what it includes that its folder may not use."""
    permis = couches[dossier] | {dossier}
    relatif = fichier.relative_to(racine).as_posix()
    texte = fichier.read_text(encoding="utf-8", errors="replace")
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
        couches = lit_couches(pathlib.Path(arguments[0]))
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
                fautes.extend(fautes_du_fichier(racine, fichier, dossier, couches))
    for faute in fautes:
        print(faute)
    return 1 if fautes else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
