"""Checks CITATION.cff against the schema of the fields it uses.

    citation.py CITATION.cff SCHEMA VERSION LICENSE

The file must be YAML that validates against SCHEMA (tests/data/
citation.schema.json, written for the Citation File Format 1.2.0 fields
longemur's file uses), name VERSION (the project's, from CMake) and the
licence LICENSE's text is (MIT). Then copies with a required key removed, a
key of the wrong type and an unknown key must each be refused. Prints what is
wrong and exits 1.
"""

import copy
import sys

import jsonschema
import yaml


def main(cff, schema_path, version, license_path):
    import json
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    with open(cff, encoding="utf-8") as f:
        # Dates stay text, as the format writes them.
        donnees = yaml.load(f, Loader=yaml.BaseLoader)
    validateur = jsonschema.Draft7Validator(schema)
    fautes = ["%s: %s" % ("/".join(map(str, e.path)) or "(top)", e.message)
              for e in validateur.iter_errors(donnees)]
    if donnees.get("version") != version:
        fautes.append("version %r, the project's is %r" % (donnees.get("version"), version))
    with open(license_path, encoding="utf-8") as f:
        licence = f.readline().strip()
    if licence != "MIT License" or donnees.get("license") != "MIT":
        fautes.append("license %r for a LICENSE that starts %r" % (donnees.get("license"), licence))
    for nom, change in [("without authors", lambda d: d.pop("authors")),
                        ("title a list", lambda d: d.__setitem__("title", ["x"])),
                        ("an unknown key", lambda d: d.__setitem__("citation", "x")),
                        ("an author without a name", lambda d: d["authors"][0].pop("name"))]:
        d = copy.deepcopy(donnees)
        change(d)
        if validateur.is_valid(d):
            fautes.append("a copy with %s is accepted by the schema" % nom)
    for f in fautes:
        print("%s: %s" % (cff, f))
    return 1 if fautes else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
