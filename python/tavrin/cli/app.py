"""``tavrin app [WORKSPACE]``: start the local web app and print its address with the access token."""

from __future__ import annotations

import ipaddress
import logging
import signal
import sys
import threading
import webbrowser
from pathlib import Path

from tavrin.errors import TavrinError

DEFAULT_HOST = "127.0.0.1"
DEFAULT_PORT = 8765


def add_arguments(parser) -> None:
    parser.add_argument("workspace", nargs="?", default=".",
                        help="folder of the case files and results folders (default: the current folder)")
    parser.add_argument("--port", type=int, default=DEFAULT_PORT,
                        help=f"port to listen on (default {DEFAULT_PORT}; 0: any free port)")
    parser.add_argument("--host", default=DEFAULT_HOST,
                        help=f"address to listen on (default {DEFAULT_HOST}: this machine only)")
    parser.add_argument("--open", action="store_true", help="open the address in the web browser")


def is_loopback(host: str) -> bool:
    if host == "localhost":
        return True
    try:
        return ipaddress.ip_address(host.strip("[]")).is_loopback
    except ValueError:
        return False


def url_of(host: str, port: int, token: str) -> str:
    shown = f"[{host}]" if ":" in host and not host.startswith("[") else host
    return f"http://{shown}:{port}/?token={token}"


def run(args) -> int:
    try:
        from werkzeug.serving import make_server

        from tavrin.app.server import create_app
    except ImportError as error:
        raise TavrinError(f"the app needs Flask (Debian package python3-flask): {error}") from error
    if not 0 <= args.port <= 65535:
        raise TavrinError(f"--port: {args.port} is not a port; give 1 to 65535, or 0 for any free port")
    workspace = Path(args.workspace)
    if not workspace.is_dir():
        raise TavrinError(f"{workspace}: the workspace is not a folder")
    if not is_loopback(args.host):
        print(f"tavrin app: warning: listening on {args.host}, not on this machine's loopback address: other "
              "machines that reach it can open the app; its access token is then the only guard",
              file=sys.stderr, flush=True)
    app = create_app(workspace)
    logging.getLogger("werkzeug").setLevel(logging.ERROR)  # no request lines: the first one holds the token
    try:
        server = make_server(args.host, args.port, app, threaded=True)
    except OSError as error:
        raise TavrinError(f"{args.host}:{args.port}: cannot listen there ({error.strerror})") from error
    url = url_of(args.host, server.server_port, app.config["TAVRIN_TOKEN"])
    print(f"Tavrin app, workspace {workspace.resolve()}", flush=True)
    print(f"open {url}", flush=True)
    print("stop it with Ctrl-C", flush=True)
    if args.open:
        threading.Thread(target=webbrowser.open, args=(url,), daemon=True).start()

    def interrupt(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, interrupt)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        print("tavrin app: stopping; running jobs are stopped and their partial results removed", file=sys.stderr,
              flush=True)
    finally:
        app.config["TAVRIN_JOBS"].shutdown()
        server.server_close()
    return 0
