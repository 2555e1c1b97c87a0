"""Files read and written the one way: written whole (a reader never sees half a file), read with every fault
one TavrinError naming the file (and line), numbers parsed strictly.
"""

from __future__ import annotations

import csv
import math
import os
import tempfile
from pathlib import Path

from tavrin.errors import TavrinError


def write_atomic(path: Path, text: str) -> None:
    """Write ``text`` (UTF-8, lines as given) to ``path`` whole; see ``write_bytes_atomic``."""
    write_bytes_atomic(path, text.encode("utf-8"))


def write_bytes_atomic(path: Path, data: bytes) -> None:
    """Write ``data`` to ``path`` through a temporary file in the same folder, renamed into place, so no half
    file is ever seen under the name. An OSError names ``path``, not the temporary file."""
    path = Path(path)
    try:
        fd, tmp = tempfile.mkstemp(prefix=f".{path.name}.", dir=path.parent)
    except OSError as error:
        raise OSError(error.errno, error.strerror, str(path)) from error
    try:
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(tmp, 0o666 & ~umask)
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    except OSError as error:
        Path(tmp).unlink(missing_ok=True)
        raise OSError(error.errno, error.strerror, str(path)) from error
    except BaseException:
        Path(tmp).unlink(missing_ok=True)
        raise


def read_csv_rows(path: Path, what: str) -> list[list[str]]:
    """The rows of a CSV file (a byte-order mark dropped); ``what`` names the file in messages ("the station log")."""
    try:
        with open(path, newline="", encoding="utf-8-sig") as stream:
            return list(csv.reader(stream))
    except OSError as error:
        raise TavrinError(f"{path}: {what} cannot be read ({error.strerror})") from None
    except UnicodeDecodeError as error:
        raise TavrinError(f"{path}: {what} is not a text file ({error.reason})") from None
    except csv.Error as error:
        raise TavrinError(f"{path}: {what} is not a CSV file ({error})") from None


def read_lines(path: Path) -> list[str]:
    """The file's lines without their line ends; a last line without a line end means a cut-off file."""
    try:
        text = path.read_text(encoding="utf-8", errors="strict")
    except UnicodeDecodeError as error:
        raise TavrinError(f"{path}: not a text file ({error.reason} at byte {error.start})") from None
    except OSError as error:
        raise TavrinError(f"{path}: cannot be read ({error.strerror})") from None
    if not text:
        raise TavrinError(f"{path}: the file is empty")
    lines = text.split("\n")
    if lines[-1] != "":
        raise TavrinError(f"{path}:{len(lines)}: the last line has no line end: the file is cut short")
    return lines[:-1]


def strict_number(text: str, where: str, what: str) -> float:
    """A finite number, or TavrinError "where: what: 'text' is not a (finite) number"."""
    try:
        value = float(text)
    except ValueError:
        raise TavrinError(f"{where}: {what}: '{text.strip()}' is not a number") from None
    if not math.isfinite(value):
        raise TavrinError(f"{where}: {what}: '{text.strip()}' is not a finite number")
    return value


def is_number(text: str) -> bool:
    try:
        float(text)
    except ValueError:
        return False
    return True
