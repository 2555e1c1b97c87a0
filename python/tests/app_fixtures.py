"""The app tests' workspace and test client (``tavrin app``), offered to the app's test modules through
conftest.py. Flask is imported only when a client is made: the app's modules skip without it."""

from pathlib import Path

import pytest

TOKEN = "test-token-0123456789"
QUICK = (Path(__file__).resolve().parents[2] / "examples" / "fueling_quick_2tank" / "case.yaml").read_text(
    encoding="utf-8")


@pytest.fixture
def workspace(tmp_path: Path) -> Path:
    ws = tmp_path / "ws"
    ws.mkdir()
    (ws / "quick.yaml").write_text(QUICK, encoding="utf-8")
    outside = tmp_path / "outside"
    outside.mkdir()
    (outside / "secret.yaml").write_text("kind: fill\n", encoding="utf-8")
    (outside / "secret.txt").write_text("TOP-SECRET-CONTENT\n", encoding="utf-8")
    (ws / "link").symlink_to(outside)
    (ws / "results" / "r").mkdir(parents=True)
    (ws / "results" / "r" / "report.html").write_text("<p>report</p>", encoding="utf-8")
    return ws


@pytest.fixture
def client(workspace):
    from tavrin.app.server import create_app

    app = create_app(workspace, token=TOKEN, cores=1)
    yield app.test_client()
    app.config["TAVRIN_JOBS"].shutdown()
