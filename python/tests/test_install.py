"""The quick start's install: the README's first command builds what the install needs, and the installed tree
works with Debian's /usr/bin/python3 alone (the package, the native module, the library and its header)."""

import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]


def first_command() -> str:
    text = (ROOT / "README.md").read_text()
    match = re.search(r"```sh\n(.*?)\n```", text, re.S)
    assert match, "no sh block in the README"
    return match.group(1)


def test_the_first_command_builds_the_module_and_the_library():
    command = first_command()
    targets = set(re.search(r"--target ((?:[\w-]+ ?)+)", command).group(1).split())
    assert {"tavrin_optimal", "tavrin_defueling_program", "tavrin_grids", "tavrin_replay", "_tavrin_hyprop",
            "hyprop"} <= targets
    assert "cmake --install build/release --component tavrin" in command


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    """The tavrin component of the build under test installed into a scratch prefix."""
    build = os.environ.get("TAVRIN_BIN_DIR")
    if not build or not (Path(build) / "CMakeCache.txt").is_file():
        pytest.skip("TAVRIN_BIN_DIR is not a build tree")
    cache = (Path(build) / "CMakeCache.txt").read_text()
    source = re.search(r"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$", cache, re.M).group(1)
    if Path(source).resolve() != ROOT.resolve():
        pytest.skip(f"the build tree {build} is of another source tree")
    if not shutil.which("cmake"):
        pytest.skip("cmake is not installed")
    prefix = tmp_path_factory.mktemp("prefix")
    done = subprocess.run(["cmake", "--install", build, "--prefix", str(prefix), "--component", "tavrin"],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return prefix


def test_the_installed_tree_works_with_debians_python(installed):
    site = next(installed.glob("lib/python3*/dist-packages"))
    module_built = os.environ.get("TAVRIN_HYPROP_MODULE", "built") == "built"
    script = ("import tavrin, tavrin.results, tavrin.report\n"
              + ("from tavrin import h2, hyprop\nprint(round(h2.density(p=70e6, T=288.15), 3))\n"
                 if module_built else ""))
    done = subprocess.run(["/usr/bin/python3", "-c", script], capture_output=True, text=True, cwd=installed,
                          env={"PATH": "/usr/bin:/bin", "PYTHONPATH": str(site), "HOME": str(installed)})
    assert done.returncode == 0, done.stderr
    if module_built:
        assert done.stdout == "40.288\n"
        assert list(site.glob("_tavrin_hyprop*.so"))
    # The library and its header for C and other callers.
    assert (installed / "lib" / "libhyprop.so").is_file()
    assert (installed / "include" / "hyprop" / "hyprop.h").is_file()
    done = subprocess.run([str(installed / "bin" / "tavrin"), "--version"], capture_output=True, text=True)
    assert done.returncode == 0 and done.stdout.startswith("tavrin ")


def test_a_c_caller_links_the_installed_library(installed, tmp_path):
    compiler = shutil.which("gcc") or shutil.which("cc")
    if compiler is None:
        pytest.skip("no C compiler")
    cache = (Path(os.environ["TAVRIN_BIN_DIR"]) / "CMakeCache.txt").read_text()
    if "-fsanitize" in cache:
        pytest.skip("a sanitizer build's library needs the sanitizer runtime in its caller")
    source = tmp_path / "caller.c"
    source.write_text('#include <stdio.h>\n#include <hyprop/hyprop.h>\n'
                      'int main(void) { KPAMES(0, 0); printf("%.3f\\n", 1.0 / DVPT(70e6, 288.15)); return 0; }\n')
    program = tmp_path / "caller"
    subprocess.run([compiler, str(source), "-o", str(program), f"-I{installed / 'include'}",
                    f"-L{installed / 'lib'}", "-lhyprop", f"-Wl,-rpath,{installed / 'lib'}"], check=True)
    assert subprocess.run([str(program)], capture_output=True, text=True, check=True).stdout == "40.288\n"
