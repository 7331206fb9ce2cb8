#!/usr/bin/env python3
"""The include circle check: no module of the source tree needs, through the
headers its files include, a module that needs it back.

usage: python3 -I cercles.py COUCHES ROOT

A module is a header and the source file of the same name beside it
(experiment/lot.hpp and experiment/lot.cpp); a file alone is a module too.
Module A uses module B when a file of A includes B's header with "...".
COUCHES is the list of folders that build/couches.txt holds (the first word of
each line); only their files are read. Prints one line per circle, its modules
in order from the first in path order and back to it, then for each step the
include that makes it ("path:line: includes \"header\""), and exits with 1
when there is any circle, 2 when the arguments cannot be used, 0 otherwise.
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]*)"')
SOURCES = {".cpp", ".hpp", ".h"}


def dossiers(couches):
    """The folders COUCHES declares, in order."""
    vus = []
    for ligne in couches.read_text(encoding="utf-8").splitlines():
        mot = ligne.split("(", 1)[0].split(":", 1)[0].strip()
        if mot and mot not in vus:
            vus.append(mot)
    return vus


def module(relatif):
    """A file's module: its path without the extension."""
    return relatif.rsplit(".", 1)[0]


def graphe(racine, noms):
    """For each module, the modules it uses, each with the first include that
    makes it (path, line, header)."""
    aretes = {}
    for dossier in noms:
        base = racine / dossier
        if not base.is_dir():
            continue
        for fichier in sorted(base.rglob("*")):
            if fichier.suffix not in SOURCES or not fichier.is_file():
                continue
            relatif = fichier.relative_to(racine).as_posix()
            de = module(relatif)
            aretes.setdefault(de, {})
            texte = fichier.read_text(encoding="utf-8", errors="replace")
            for numero, ligne in enumerate(texte.splitlines(), 1):
                m = INCLUDE.match(ligne)
                if not m or not (racine / m.group(1)).is_file():
                    continue
                vers = module(m.group(1))
                if vers != de:
                    aretes[de].setdefault(vers, (relatif, numero, m.group(1)))
    return aretes


def composantes(aretes):
    """The strongly connected components of more than one module (Tarjan's
    algorithm, iterative), each sorted, in the order of their first module."""
    index, bas, pile, sur_pile, resultat = {}, {}, [], set(), []
    compteur = 0
    for depart in sorted(aretes):
        if depart in index:
            continue
        travail = [(depart, iter(sorted(aretes.get(depart, {}))))]
        index[depart] = bas[depart] = compteur
        compteur += 1
        pile.append(depart)
        sur_pile.add(depart)
        while travail:
            noeud, suivants = travail[-1]
            avance = False
            for v in suivants:
                if v not in index:
                    index[v] = bas[v] = compteur
                    compteur += 1
                    pile.append(v)
                    sur_pile.add(v)
                    travail.append((v, iter(sorted(aretes.get(v, {})))))
                    avance = True
                    break
                if v in sur_pile:
                    bas[noeud] = min(bas[noeud], index[v])
            if avance:
                continue
            travail.pop()
            if travail:
                bas[travail[-1][0]] = min(bas[travail[-1][0]], bas[noeud])
            if bas[noeud] == index[noeud]:
                composante = []
                while True:
                    v = pile.pop()
                    sur_pile.discard(v)
                    composante.append(v)
                    if v == noeud:
                        break
                if len(composante) > 1:
                    resultat.append(sorted(composante))
    return sorted(resultat)


def cercle(aretes, composante):
    """A shortest circle through the component's first module, as a list of
    modules ending where it starts."""
    depart, dedans = composante[0], set(composante)
    precedent, file = {depart: None}, [depart]
    for noeud in file:
        for v in sorted(aretes.get(noeud, {})):
            if v == depart:
                chemin = [noeud]
                while precedent[chemin[-1]] is not None:
                    chemin.append(precedent[chemin[-1]])
                return list(reversed(chemin)) + [depart]
            if v in dedans and v not in precedent:
                precedent[v] = noeud
                file.append(v)
    return [depart, depart]


def main(arguments):
    if len(arguments) != 2:
        print("usage: python3 -I cercles.py COUCHES ROOT", file=sys.stderr)
        return 2
    racine = pathlib.Path(arguments[1])
    try:
        noms = dossiers(pathlib.Path(arguments[0]))
    except OSError as e:
        print(f"cercles.py: {e}", file=sys.stderr)
        return 2
    if not racine.is_dir():
        print(f"cercles.py: {racine}: not a folder", file=sys.stderr)
        return 2
    aretes = graphe(racine, noms)
    trouves = composantes(aretes)
    for composante in trouves:
        etapes = cercle(aretes, composante)
        print("include circle: " + " -> ".join(etapes))
        for de, vers in zip(etapes, etapes[1:]):
            chemin, numero, entete = aretes[de][vers]
            print(f'  {chemin}:{numero}: includes "{entete}"')
    return 1 if trouves else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
