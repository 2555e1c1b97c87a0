"""``python3 -m tavrin``: the same as the ``tavrin`` command."""

import sys

from tavrin.cli import main

sys.exit(main())
