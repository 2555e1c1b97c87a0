"""What the app's JSON routes share: a refused request with its HTTP status, the request's JSON object, and
the check of a matrix file (its first fault, with the file named as the workspace names it)."""

from __future__ import annotations

from pathlib import Path

from flask import request

from tavrin.app import casedoc
from tavrin.errors import TavrinError


class Refused(Exception):
    """A request the app does not carry out: the message shown to the user and the HTTP status."""

    def __init__(self, message: str, status: int = 400):
        super().__init__(message)
        self.status = status


def json_body() -> dict:
    """The JSON object of the request (a request with anything else is refused)."""
    data = request.get_json(silent=True)
    if not isinstance(data, dict):
        raise Refused("a JSON object is expected")
    return data


def matrix_error(path: Path, rel: str) -> dict | None:
    """The first fault of the matrix file ``path`` as the editor shows it (named ``rel``), None when it has none."""
    from tavrin.table import load_matrix

    try:
        load_matrix(path)
    except TavrinError as error:
        return casedoc.split_message(str(error).replace(str(path), rel), rel)
    return None
