"""Example cases run through the engines of the build under test, once per test session."""
import os
import shutil
import subprocess
from pathlib import Path

import pytest

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"


def engine(name: str) -> Path:
    """An engine of the build under test (TAVRIN_BIN_DIR); the test is skipped when none is given."""
    bin_dir = os.environ.get("TAVRIN_BIN_DIR")
    if not bin_dir:
        pytest.skip("TAVRIN_BIN_DIR is not set: no engines to run")
    subdir = {"tavrin_optimal": "fueling", "tavrin_defueling": "defueling", "tavrin_grids": "tools"}[name]
    path = Path(bin_dir) / subdir / name
    assert path.is_file(), f"{path} is missing: build it first"
    return path


@pytest.fixture(scope="session")
def engine_grids(tmp_path_factory) -> Path:
    """The property grids, made once per test session."""
    folder = tmp_path_factory.mktemp("grids")
    subprocess.run([engine("tavrin_grids"), folder], check=True, capture_output=True)
    return folder


def run_example(example: str, program: str, grids: Path, out: Path) -> Path:
    """Run an example sheet into ``out`` (with the sheet copied beside the results); returns ``out``."""
    out.mkdir(parents=True, exist_ok=True)
    sheet = out / "sheet.csv"
    shutil.copyfile(EXAMPLES / example / "sheet.csv", sheet)
    config = out / "run.cfg"
    lines = [f"{grids}/", str(sheet), "unused", str(out / "defueling_result.csv"), str(out / "status.txt"),
             f"{out}/", f"{out}/"]
    config.write_text("\n".join(lines) + "\n")
    subprocess.run([engine(program), config], check=True, capture_output=True, cwd=out)
    config.unlink()
    return out


@pytest.fixture(scope="session")
def fill_folder(engine_grids, tmp_path_factory) -> Path:
    """Results of the quick two-tank fill (sweep -40 and -30 degC)."""
    return run_example("fueling_quick_2tank", "tavrin_optimal", engine_grids, tmp_path_factory.mktemp("fill"))


@pytest.fixture(scope="session")
def defuel_folder(engine_grids, tmp_path_factory) -> Path:
    """Results of the fast two-tank defueling."""
    return run_example("defueling_fast", "tavrin_defueling", engine_grids, tmp_path_factory.mktemp("defuel"))
