"""``tavrin table MATRIX.yaml``: a fueling table, cell by cell, on a local pool or a Dask cluster."""

from __future__ import annotations

import sys


def add_arguments(parser) -> None:
    parser.add_argument("matrix", help="the matrix file (YAML): base case and axes")
    parser.add_argument("-o", "--output", metavar="DIR", help="table folder (default: results/<matrix name>)")
    parser.add_argument("--scheduler", metavar="tls://HOST:8786",
                        help="run the cells on this Dask distributed cluster instead of local processes")
    parser.add_argument("--tls-ca-file", metavar="FILE",
                        help="with a tls:// scheduler: the CA certificate that signed the cluster's certificates "
                             "(default: Dask's distributed.comm.tls.ca-file)")
    parser.add_argument("--tls-cert", metavar="FILE",
                        help="with a tls:// scheduler: this client's certificate (default: Dask's "
                             "distributed.comm.tls.client.cert)")
    parser.add_argument("--tls-key", metavar="FILE",
                        help="with a tls:// scheduler: this client's private key, unless in the --tls-cert file")
    parser.add_argument("--workers", type=int, metavar="N",
                        help="local processes (default: one per core); with --scheduler, at most N cells at a time")


def run(args) -> int:
    from tavrin.engine.progress import duration
    from tavrin.table.cells import TABLE_NAME
    from tavrin.table.run import run_table

    try:
        done = run_table(args.matrix, args.output, scheduler=args.scheduler, workers=args.workers,
                         tls_ca_file=args.tls_ca_file, tls_cert=args.tls_cert, tls_key=args.tls_key)
    except KeyboardInterrupt:
        print("\ntavrin: interrupted; the finished cells are kept, and the same command runs the rest",
              file=sys.stderr)
        return 130
    unanswered = sum(len(points) for points in done.unanswered.values())
    without = ""
    if unanswered:
        without = f", {unanswered} precooling temperature{'s' if unanswered != 1 else ''} without an answer"
    print(f"{done.cells} cells: {done.ran} run on {done.where}, {done.reused} done earlier, "
          f"{len(done.failed)} failed{without}; {duration(done.seconds)}")
    if done.failed:
        print(f"failed cells ({len(done.failed)}):")
        for name, message in done.failed.items():
            print(f"  {name}: {message}")
    if done.unanswered:
        print(f"cells with precooling temperatures without an answer ({len(done.unanswered)}):")
        for name, points in done.unanswered.items():
            for _, message in points:
                print(f"  {name}: {message}")
    print(f"table: {done.folder / TABLE_NAME}")
    print(f"report: {done.folder / 'table.html'}")
    # A failed cell is a failure of the run (1); precooling temperatures without an answer are results of
    # finished cells and keep the fill engine's own status for them (4).
    if done.failed:
        return 1
    return 4 if done.unanswered else 0
