"""A cluster that lets only its own in: a TLS scheduler and two workers on 127.0.0.1 with certificates made
here by the README's openssl commands; clients without the cluster's certificate are refused; the
certificate options and the warning for a plain scheduler on another machine."""

import io
import ipaddress
import os
import shutil
import subprocess
import sys

import pandas as pd
import pytest

from table_cluster import Cluster, HeldEngine, write_matrix
from tavrin import cli
from tavrin.errors import TavrinError
from tavrin.table import cluster as table_cluster
from tavrin.table.run import run_table

pytest.importorskip("distributed")

ONE_BY_TWO = """\
base: BASE
axes:
  initial_pressure: [20 MPa, 22 MPa]
  precooling: -40 degC
"""


def openssl(folder, *args: str) -> None:
    subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)


def make_ca(folder, name: str) -> None:
    """The README's commands: a CA, then a key and a certificate signed by it (EC P-256 keys)."""
    openssl(folder, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-days", "825", "-subj", f"/CN={name} CA", "-keyout", f"{name}-ca.key", "-out", f"{name}-ca.pem")


def make_certificate(folder, ca: str, name: str) -> tuple:
    openssl(folder, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-subj", f"/CN={name}", "-keyout", f"{name}.key", "-out", f"{name}.csr")
    openssl(folder, "x509", "-req", "-in", f"{name}.csr", "-CA", f"{ca}-ca.pem", "-CAkey", f"{ca}-ca.key",
            "-CAcreateserial", "-days", "825", "-out", f"{name}.pem")
    return folder / f"{ca}-ca.pem", folder / f"{name}.pem", folder / f"{name}.key"


@pytest.fixture(scope="module")
def certificates(tmp_path_factory):
    if not shutil.which("openssl"):
        pytest.skip("the openssl command is not installed")
    folder = tmp_path_factory.mktemp("certificates")
    make_ca(folder, "cluster")
    make_ca(folder, "other")
    return {"cluster": make_certificate(folder, "cluster", "scheduler-and-workers"),
            "client": make_certificate(folder, "cluster", "engineer"),
            "stranger": make_certificate(folder, "other", "stranger")}


@pytest.fixture(scope="module")
def counted(tmp_path_factory):
    from tavrin.engine.programs import find_program

    try:
        real, grids = find_program("tavrin_optimal"), find_program("tavrin_grids")
    except TavrinError as error:
        pytest.skip(str(error))
    return HeldEngine(tmp_path_factory.mktemp("engine"), real, grids)


@pytest.fixture(scope="module")
def tls_cluster(tmp_path_factory, certificates, counted):
    env = dict(os.environ, TAVRIN_BIN_DIR=str(counted.bin), PYTHONPATH=os.pathsep.join(sys.path))
    with Cluster(tmp_path_factory.mktemp("cluster"), env, tls=certificates["cluster"]) as cluster:
        yield cluster


@pytest.fixture(scope="module")
def local_table(tmp_path_factory, counted):
    folder = tmp_path_factory.mktemp("local")
    return run_table(write_matrix(folder, ONE_BY_TWO), folder / "out", workers=2, report=False,
                     stream=open(os.devnull, "w")).table


@pytest.mark.parametrize("given_by", ["options", "dask configuration"])
def test_a_tls_cluster_runs_the_table(tmp_path, tls_cluster, certificates, local_table, given_by, capsys):
    import dask

    assert tls_cluster.address.startswith("tls://127.0.0.1:")
    ca, cert, key = certificates["client"]
    matrix, out = write_matrix(tmp_path, ONE_BY_TWO), tmp_path / "out"
    if given_by == "options":
        args = ["--tls-ca-file", str(ca), "--tls-cert", str(cert), "--tls-key", str(key)]
        status = cli.main(["table", str(matrix), "-o", str(out), "--scheduler", tls_cluster.address, *args])
    else:
        with dask.config.set({"distributed.comm.tls.ca-file": str(ca), "distributed.comm.tls.client.cert": str(cert),
                              "distributed.comm.tls.client.key": str(key)}):
            status = cli.main(["table", str(matrix), "-o", str(out), "--scheduler", tls_cluster.address])
    printed = capsys.readouterr()
    assert status == 0, printed.err
    assert f"2 cells: 2 run on 2 Dask workers at {tls_cluster.address}, 0 done earlier, 0 failed" in printed.out
    assert "warning" not in printed.err
    table = pd.read_csv(out / "table.csv", keep_default_na=False, na_values=["", "-"])  # "-": a limit that did not bind
    expected = pd.read_csv(io.StringIO(local_table.to_csv(index=False)), keep_default_na=False,
                           na_values=[""])
    pd.testing.assert_frame_equal(table, expected)


def test_clients_without_the_clusters_certificate_are_refused(tmp_path, tls_cluster, certificates, counted,
                                                              monkeypatch):
    """No certificate, a certificate of another CA, or plain TCP: no connection, no engine started."""
    import asyncio
    import ssl

    from distributed.comm import connect

    monkeypatch.setattr(table_cluster, "CONNECT_SECONDS", 3.0)
    before = len(counted.starts())
    ca = certificates["client"][0]
    # A client that trusts the scheduler but shows no certificate of its own (Dask's own settings cannot
    # even describe one: a Dask connection with a bare TLS context).
    bare = ssl.create_default_context(cafile=str(ca))
    bare.check_hostname = False
    with pytest.raises(OSError, match="Timed out during handshake"):
        asyncio.run(connect(tls_cluster.address, timeout=3, ssl_context=bare))
    matrix = write_matrix(tmp_path, ONE_BY_TWO)
    _, cert, key = certificates["stranger"]
    with pytest.raises(TavrinError, match=f"the Dask scheduler at {tls_cluster.address} cannot be reached .*; check "
                                          "that the certificates are signed by the scheduler's CA"):
        run_table(matrix, tmp_path / "a", scheduler=tls_cluster.address, tls_ca_file=ca, tls_cert=cert,
                  tls_key=key)
    plain = tls_cluster.address.replace("tls://", "tcp://")
    with pytest.raises(TavrinError, match=f"the Dask scheduler at {plain} cannot be reached"):
        run_table(matrix, tmp_path / "b", scheduler=plain)
    assert len(counted.starts()) == before
    assert not (tmp_path / "a").exists() or not any((tmp_path / "a").iterdir())


@pytest.mark.parametrize("args, message", [
    ([], "--scheduler tls://127.0.0.1:9: no certificates for a tls:// scheduler; give --tls-ca-file, --tls-cert and "
         "--tls-key, or set distributed.comm.tls.ca-file, distributed.comm.tls.client.cert and "
         "distributed.comm.tls.client.key in Dask's configuration"),
    (["--tls-cert", "CERT", "--tls-key", "KEY"], "--scheduler tls://127.0.0.1:9: --tls-ca-file missing"),
    (["--tls-ca-file", "CA"], "--scheduler tls://127.0.0.1:9: --tls-cert missing"),
    (["--tls-ca-file", "CA", "--tls-cert", "CERT", "--tls-key", "nowhere.key"],
     "--tls-key: nowhere.key does not exist"),
    (["--tls-ca-file", "CA", "--tls-cert", "KEY", "--tls-key", "KEY"],
     "the certificates from the options cannot be used (--tls-ca-file CA, --tls-cert KEY, --tls-key KEY): "),
    (["--tls-ca-file", "CA", "--tls-cert", "CERT"],  # the key is not in the certificate file
     "the certificates from the options cannot be used (--tls-ca-file CA, --tls-cert CERT): "),
    (["--scheduler", "tcp://127.0.0.1:9", "--tls-ca-file", "CA"],
     "--tls-ca-file: certificates are for a tls:// scheduler; 'tcp://127.0.0.1:9' is tcp://"),
])
def test_certificate_options(tmp_path, certificates, args, message, capsys, monkeypatch):
    """Each wrong set of certificate files is one message before any connection is tried."""
    ca, cert, key = certificates["client"]
    names = {"CA": str(ca), "CERT": str(cert), "KEY": str(key)}
    args = [names.get(a, a) for a in args]
    scheduler = [] if "--scheduler" in args else ["--scheduler", "tls://127.0.0.1:9"]
    matrix = write_matrix(tmp_path, ONE_BY_TWO)
    monkeypatch.chdir(tmp_path)
    assert cli.main(["table", str(matrix), "-o", str(tmp_path / "out"), *scheduler, *args]) == 1
    err = capsys.readouterr().err
    for name, path in names.items():
        message = message.replace(f" {name}", f" {path}")
    assert err.startswith(f"tavrin: {message}"), err


def test_the_warning_for_a_plain_scheduler_on_another_machine():
    own = sorted(a for a in table_cluster.local_addresses() if not ipaddress.ip_address(a).is_loopback)
    local = ["tcp://127.0.0.1:8786", "tcp://localhost:8786", "tcp://[::1]:8786", "tcp://0.0.0.0:8786"]
    local += [f"tcp://[{a}]:8786" if ":" in a else f"tcp://{a}:8786" for a in own]
    # Documentation addresses (RFC 5737, RFC 3849) that are not this machine's own.
    remote = [a for a in ("198.51.100.7", "203.0.113.9", "2001:db8::1") if a not in own]
    for address in local + ["tls://198.51.100.7:8786"]:
        assert table_cluster.plain_address_warning(address) is None, address
    for address in remote:
        address = f"tcp://[{address}]:8786" if ":" in address else f"tcp://{address}:8786"
        assert table_cluster.plain_address_warning(address) == (
            f"warning: the Dask scheduler {address} is not on this machine and its connection is neither encrypted "
            "nor checked: any program that reaches it can run code on its workers, and the sheets and results cross "
            "the network in the clear; use a tls:// scheduler with certificates"), address


def test_the_warning_comes_before_the_connection(tmp_path, monkeypatch, capsys):
    """`tavrin table` prints the warning once, first, whatever becomes of the connection (a closed port here,
    taken for another machine)."""
    import socket

    monkeypatch.setattr(table_cluster, "is_this_machine", lambda host: False)
    monkeypatch.setattr(table_cluster, "CONNECT_SECONDS", 1.0)
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    address = f"tcp://127.0.0.1:{port}"
    matrix = write_matrix(tmp_path, ONE_BY_TWO)
    assert cli.main(["table", str(matrix), "-o", str(tmp_path / "out"), "--scheduler", address]) == 1
    lines = capsys.readouterr().err.splitlines()
    assert lines[0] == f"tavrin: {table_cluster.plain_address_warning(address)}"
    assert lines[1].startswith(f"tavrin: the Dask scheduler at {address} cannot be reached")
    assert len(lines) == 2
