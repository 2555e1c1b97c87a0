"""The one exception type of the front end."""


class TavrinError(Exception):
    """An input or run error with one complete, clear message (file, line, key, value, what is allowed).

    The ``tavrin`` command prints it on standard error as ``tavrin: <message>`` and exits with status 1,
    or with the engine's own exit status when ``exit_status`` is set.
    """

    def __init__(self, message: str, exit_status: int = 1):
        super().__init__(message)
        self.exit_status = exit_status
