#!/usr/bin/env python3
"""Checks every document the NMOS node serves against the AMWA JSON schemas.

Usage: validate_resources.py DUMP_PROGRAM NMOS_FOLDER
The schemas are read from NMOS_FOLDER/is-04/APIs/schemas and
NMOS_FOLDER/is-05/APIs/schemas, or from the folder KESTRUM_NMOS_SCHEMAS
names in place of NMOS_FOLDER; without them the test is skipped (exit 77)
and says so. The documents are the JSON lines the dump program writes, each
naming its schema as "is-04/<file>" or "is-05/<file>".
"""
import json
import os
import pathlib
import subprocess
import sys
import warnings

SKIP = 77


def main():
    dump, nmos = sys.argv[1], sys.argv[2]
    root = pathlib.Path(os.environ.get("KESTRUM_NMOS_SCHEMAS") or nmos)
    folders = {api: (root / api / "APIs/schemas").resolve() for api in ("is-04", "is-05")}
    if not (folders["is-04"] / "node.json").is_file() or not (folders["is-05"] / "sender-response-schema.json").is_file():
        print(f"SKIPPED: no AMWA IS-04 and IS-05 schemas under {root} (set KESTRUM_NMOS_SCHEMAS)", flush=True)
        return SKIP
    try:
        import jsonschema
    except ImportError:
        print("SKIPPED: python3-jsonschema is not installed", flush=True)
        return SKIP
    warnings.simplefilter("ignore", DeprecationWarning)
    output = subprocess.run([dump], check=True, capture_output=True, text=True).stdout
    failures = 0
    checked = 0
    for line in output.splitlines():
        document = json.loads(line)
        api, name = document["schema"].split("/", 1)
        schema_path = folders[api] / name
        schema = json.loads(schema_path.read_text())
        resolver = jsonschema.RefResolver(base_uri=schema_path.as_uri(), referrer=schema)
        validator = jsonschema.Draft4Validator(schema, resolver=resolver)
        errors = sorted(validator.iter_errors(document["body"]), key=lambda e: list(e.path))
        checked += 1
        for error in errors:
            failures += 1
            where = "/".join(str(p) for p in error.absolute_path)
            print(f"FAIL {document['path']} against {document['schema']}: at '{where}': {error.message}")
    print(f"{checked} documents checked against the schemas under {root}, {failures} errors")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
