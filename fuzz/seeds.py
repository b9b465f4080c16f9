#!/usr/bin/env python3
"""Writes the seed inputs of one fuzz target into a corpus folder.

    seeds.py TARGET CORPUS_DIR

The seeds are the hand-made files in fuzz/seeds/TARGET, the real files the tests use (the
synthetic scene, the PDB files of pymol-data, the assimp test models) and the inputs behind
faults already fixed. Big real files are cut short: fuzzing spends its time on small inputs.
"""
import base64
import io
import pathlib
import sys
import zipfile

HERE = pathlib.Path(__file__).resolve().parent
TESTS_DATA = HERE.parent / "tests" / "data"
PYMOL = [pathlib.Path("/usr/share/pymol/data/demo"), pathlib.Path("/usr/share/pymol/test/dat")]
MODELS = pathlib.Path("/usr/share/assimp/models")
# In the order of SUPPORTED_EXTENSIONS: the mesh target takes its extension from the first byte.
MESH_EXTENSIONS = [".obj", ".stl", ".ply", ".glb", ".gltf"]
MAX_SEED_BYTES = 24 * 1024

# Inputs that once crashed, hung or exhausted a reader.
PDB_FAULTS = [
    "U1NCT05ESEVUQVRNICAgODYgIE5hKyBIT0ggWSAgNTEgICAgICAtMi44NTkgMTAyLjIwNiAgNTAgIDg5MSAgMCAzNC42ICAgTwo=",
    "TElOSyAgSEVUQVRNICAgNTkgIEggICAgICAgICAgICAgICAgICAgICAgIDI2LU9DVC05OCAgIDNBTCAgICAxICAgICAgICAgIAo=",
]
PLY_FAULTS = [
    "cGx5CmZvcm1hdCBhc2NpaSAxLjAgICAgICAgICAgCmVsZW1lbnQgdmVydGV4IDggICAgCnByb3BlcnR5IGZsb2F0MzIgeiAg"
    "ICAgICAgIAplbGVtZW50IGZhY2UgNiAgICAgICAgICAgICAKcHJvcGVydHkgbGlzdCB1aW50OCBpbnQzMiB2ZXJ0ZXhfaSAg"
    "ICAKcHJvcGVydHkgbGlzdCB1aW50OCBpbnQzMiB2ZXJ0ZXhfaW5kZXggCmVuZF9oZWFkZXIKMCAwIDAKMCAwIDEKMCAxIDEK"
    "MCAxCjEgMTExIAogIDEwCjQgMCAxIDIgMwoKNCAzICo3IDQgMAo=",
    "cGx5CmZvcm1hdCBhc2NpaSAxLjAKZWxlbWVudCB2ZXJ0ZXggMQpwcm9wZXJ0eSBmbG9hdCB4CmVuZF9oZWFkZXJYCjAK",
]


def head(path: pathlib.Path) -> bytes:
    """The file, or its first lines when it is big."""
    data = path.read_bytes()
    if len(data) <= MAX_SEED_BYTES:
        return data
    cut = data.rfind(b"\n", 0, MAX_SEED_BYTES)
    return data[: cut + 1 if cut > 0 else MAX_SEED_BYTES]


def own_seeds(target: str) -> dict[str, bytes]:
    folder = HERE / "seeds" / target
    return {p.name: p.read_bytes() for p in sorted(folder.glob("*"))} if folder.is_dir() else {}


def pdb_seeds() -> dict[str, bytes]:
    seeds = {f"fault{i}.pdb": base64.b64decode(b) for i, b in enumerate(PDB_FAULTS)}
    for folder in PYMOL:
        for path in sorted(folder.glob("*.pdb")):
            seeds[path.name] = head(path)
    return seeds


def mesh_seeds() -> dict[str, bytes]:
    seeds = {f"fault{i}.ply": bytes([MESH_EXTENSIONS.index(".ply")]) + base64.b64decode(b)
             for i, b in enumerate(PLY_FAULTS)}
    for sub in ["OBJ", "STL", "PLY", "glTF2"]:
        for path in sorted((MODELS / sub).rglob("*")):
            extension = path.suffix.lower()
            if extension in MESH_EXTENSIONS and path.stat().st_size <= MAX_SEED_BYTES:
                name = str(path.relative_to(MODELS)).replace("/", "_")
                seeds[name] = bytes([MESH_EXTENSIONS.index(extension)]) + path.read_bytes()
    return seeds


def zip_of(files: dict[str, bytes], method=zipfile.ZIP_DEFLATED) -> bytes:
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", method) as archive:
        for name, data in files.items():
            archive.writestr(name, data)
    return out.getvalue()


def drop_router_seeds() -> dict[str, bytes]:
    node = (HERE / "seeds" / "node_csv" / "with_text.csv").read_bytes()
    pdb = head(PYMOL[0] / "pept.pdb")
    cube = b"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
    png = (HERE / "seeds" / "basemap_tile" / "icon.png").read_bytes()
    return {
        "scene.zip": zip_of({"scene/scene_node.csv": node, "scene/media/a.png": png}),
        "stored.zip": zip_of({"a_node.csv": node, "b_node.csv": node}, zipfile.ZIP_STORED),
        "protein.zip": zip_of({"pept.pdb": pdb}),
        "mesh.zip": zip_of({"deep/er/cube.obj": cube, "deep/er/readme.txt": b"hello"}),
        "escape.zip": zip_of({"../outside_node.csv": node}),
        "empty.zip": zip_of({}),
    }


def seeds_for(target: str) -> dict[str, bytes]:
    seeds = own_seeds(target)
    if target in ("node_csv", "csv_table"):
        seeds["synthetic_node.csv"] = head(TESTS_DATA / "synthetic_node.csv")
    if target == "pdb":
        seeds.update(pdb_seeds())
    if target == "mesh":
        seeds.update(mesh_seeds())
    if target == "drop_router":
        seeds.update(drop_router_seeds())
    # The importers' real test files.
    real_files = {"import_table": ["apt_depends_graph.csv"], "import_newick": ["hominoidea.nwk"],
                  "import_dot": ["build_pipeline.gv", "campus_network.gv"]}
    for name in real_files.get(target, []):
        seeds[name] = head(TESTS_DATA / name)
    return seeds


def main() -> None:
    target, corpus = sys.argv[1], pathlib.Path(sys.argv[2])
    corpus.mkdir(parents=True, exist_ok=True)
    seeds = seeds_for(target)
    if not seeds:
        sys.exit(f"seeds.py: no seeds for {target}")
    for name, data in seeds.items():
        (corpus / f"seed-{name}").write_bytes(data)


if __name__ == "__main__":
    main()
