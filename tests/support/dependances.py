"""Checks that the scripts install every Debian package the build requires.

    dependances.py ROOT              the tree ROOT
    dependances.py --self-test ROOT  the same check on a copy of ROOT's
                                     packages.txt without libboost-math-dev,
                                     which must report what then lacks it

What CMake requires (every find_package, find_program, find_path and
find_file of CMakeLists.txt, tests/, bench/ and installation/, and every
header of a library the sources include) is mapped to its Debian package by
the tables below. The packages each script would install come from its
dependency step in dry-run mode (`scripts/run --deps-dry-run`, `scripts/test
--deps-dry-run`), never from reading the list directly, so that a script that
stops reading it is caught too. scripts/run builds the programs only: it must
install what the REQUIRED calls outside tests/ and bench/ and the programs'
sources need; scripts/test must install all of it. Prints one line per fault,
"FILE:LINE: what", and exits 1 when there is one.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

# CMake's package names (find_package) and programs (find_program), by the
# Debian package that provides them.
CMAKE = {
    "Threads": "g++",  # the C library's pthread, which g++ brings
    "nlohmann_json": "nlohmann-json3-dev",
    "OpenSSL": "libssl-dev",
    "Boost": "libboost-math-dev",  # Boost.Math, the only part used
    "GTest": "libgtest-dev",
    "LibXml2": "libxml2-dev",
    "Python3": "python3",
    "benchmark": "libbenchmark-dev",
    "pybind11": "pybind11-dev",
    "help2man": "help2man",
    "gzip": "gzip",
}

# The first folder of a library's headers, by its Debian package.
EN_TETES = {
    "nlohmann": "nlohmann-json3-dev",
    "openssl": "libssl-dev",
    "boost": "libboost-math-dev",
    "gtest": "libgtest-dev",
    "gmock": "libgtest-dev",
    "benchmark": "libbenchmark-dev",
    "libxml": "libxml2-dev",
    "pybind11": "pybind11-dev",
}
# The C library's and the kernel's folders of headers, which g++ brings.
SYSTEME = {"sys", "netinet", "arpa", "linux", "bits", "asm", "net"}

APPEL = re.compile(r"\b(find_package|find_program|find_path|find_file)\s*\(([^)]*)\)", re.I)
INCLUSION = re.compile(r"^\s*#\s*include\s*<([^>]+)>")
EXCLUS = {".git", "data", "corpus"}


def sans_commentaires(ligne):
    return ligne.split("#", 1)[0]


def fichiers_cmake(racine):
    for dossier, sous, fichiers in os.walk(racine):
        sous[:] = [d for d in sous if d not in EXCLUS and not d.startswith("build")]
        for f in fichiers:
            if f == "CMakeLists.txt" or f.endswith(".cmake"):
                yield os.path.join(dossier, f)


def sources(racine):
    for dossier, sous, fichiers in os.walk(racine):
        sous[:] = [d for d in sous if d not in EXCLUS and not d.startswith("build")]
        for f in fichiers:
            if f.endswith((".cpp", ".hpp", ".h", ".cpp.in", ".hpp.in")):
                yield os.path.join(dossier, f)


def de_test(racine, chemin):
    """Whether the file belongs to the tests or benchmarks (scripts/test only)."""
    tete = os.path.relpath(chemin, racine).split(os.sep)[0]
    return tete in ("tests", "bench", "fuzz")


def exigences_cmake(racine, fautes):
    """(file, line, what, package, needed by scripts/run) for each call."""
    for chemin in fichiers_cmake(racine):
        texte = "\n".join(sans_commentaires(l.rstrip("\n")) for l in open(chemin, encoding="utf-8"))
        for m in APPEL.finditer(texte):
            ligne = texte.count("\n", 0, m.start()) + 1
            mots = m.group(2).split()
            if not mots:
                continue
            fonction = m.group(1).lower()
            requis = "REQUIRED" in mots
            if fonction == "find_package":
                nom = mots[0]
            elif "NAMES" in mots:
                nom = mots[mots.index("NAMES") + 1]
            else:
                nom = mots[1] if len(mots) > 1 else mots[0]
            if fonction in ("find_path", "find_file"):
                paquet = EN_TETES.get(nom.split("/")[0])
            else:
                paquet = CMAKE.get(nom)
            ou = "%s:%d" % (os.path.relpath(chemin, racine), ligne)
            if paquet is None:
                fautes.append("%s: %s(%s): no Debian package known for it; add one to the map of "
                              "tests/support/dependances.py" % (ou, fonction, nom))
                continue
            yield ou, "%s(%s)" % (fonction, nom), paquet, requis and not de_test(racine, chemin)


def exigences_en_tetes(racine, fautes):
    dossiers = {d for d in os.listdir(racine) if os.path.isdir(os.path.join(racine, d))}
    for chemin in sources(racine):
        for n, l in enumerate(open(chemin, encoding="utf-8", errors="replace"), 1):
            m = INCLUSION.match(l)
            if not m or "/" not in m.group(1):
                continue
            tete = m.group(1).split("/")[0]
            if tete in SYSTEME or tete in dossiers:
                continue
            ou = "%s:%d" % (os.path.relpath(chemin, racine), n)
            paquet = EN_TETES.get(tete)
            if paquet is None:
                fautes.append("%s: <%s>: no Debian package known for its folder; add one to the "
                              "map of tests/support/dependances.py" % (ou, m.group(1)))
                continue
            yield ou, "<%s>" % m.group(1), paquet, not de_test(racine, chemin)


def installes_par(racine_scripts, script):
    """The packages scripts/SCRIPT --deps-dry-run names."""
    r = subprocess.run(["/bin/bash", os.path.join(racine_scripts, "scripts", script),
                        "--deps-dry-run"], capture_output=True, text=True, timeout=120)
    paquets = set()
    for l in r.stdout.splitlines():
        champs = l.split()
        if len(champs) == 3 and champs[2] in ("installed", "missing", "missing-optional"):
            paquets.add(champs[1])
    if r.returncode != 0 or not paquets:
        raise SystemExit("scripts/%s --deps-dry-run failed (status %d) or named no package:\n%s%s"
                         % (script, r.returncode, r.stdout[:500], r.stderr[:500]))
    return paquets


def verifie(racine, racine_scripts):
    fautes = []
    run = installes_par(racine_scripts, "run")
    test = installes_par(racine_scripts, "test")
    exigences = list(exigences_cmake(racine, fautes)) + list(exigences_en_tetes(racine, fautes))
    for ou, quoi, paquet, pour_run in exigences:
        if pour_run and paquet not in run:
            fautes.append("%s: %s needs %s, which scripts/run does not install" % (ou, quoi, paquet))
        if paquet not in test:
            fautes.append("%s: %s needs %s, which scripts/test does not install"
                          % (ou, quoi, paquet))
    if not exigences:
        fautes.append("%s: no requirement found in CMakeLists.txt or the sources" % racine)
    return fautes


def auto_test(racine):
    """The check on a list without libboost-math-dev must name each use of Boost."""
    with tempfile.TemporaryDirectory() as copie:
        shutil.copytree(os.path.join(racine, "scripts"), os.path.join(copie, "scripts"))
        with open(os.path.join(racine, "packages.txt"), encoding="utf-8") as f:
            lignes = [l for l in f if not l.startswith("libboost-math-dev ")]
        with open(os.path.join(copie, "packages.txt"), "w", encoding="utf-8") as f:
            f.writelines(lignes)
        fautes = verifie(racine, copie)
    boost = [f for f in fautes if "libboost-math-dev" in f]
    attendu = re.compile(r"^CMakeLists\.txt:\d+: find_package\(Boost\) needs libboost-math-dev, "
                         r"which scripts/run does not install$")
    if len(boost) != len(fautes) or not any(attendu.match(f) for f in fautes) or \
            not any("<boost/math/" in f for f in fautes):
        print("without libboost-math-dev, expected its uses reported, got:")
        print("\n".join(fautes) or "(nothing)")
        return 1
    print("\n".join(fautes))
    return 0


def main(arguments):
    if len(arguments) == 2 and arguments[0] == "--self-test":
        return auto_test(arguments[1])
    if len(arguments) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    fautes = verifie(arguments[0], arguments[0])
    for f in fautes:
        print(f)
    return 1 if fautes else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
