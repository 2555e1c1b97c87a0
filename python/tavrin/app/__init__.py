"""``tavrin app``: a local web app over the front end: set up a case, run it, watch it, read the results.

The server (tavrin.app.server) is a small Flask application on a threaded local server; runs go to
worker processes (tavrin.app.worker) that call the same library functions as the command line, so the
case files, the engines' file contract, the progress and the reports are those of the command line.
"""
