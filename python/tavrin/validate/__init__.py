"""``tavrin validate``: the published experiments of examples/validation run through the engines with each
inner heat-transfer model, written as one HTML page and ``validation.csv``.

``validate(names=None, models=None, out_dir="results/validation")`` is the library call.
"""

from __future__ import annotations

import csv
import dataclasses
import os
import shutil
from pathlib import Path

from tavrin.errors import TavrinError
from tavrin.heat_transfer import EVERY_STEP, MODELS, named

# Models of the page when none are named: every published correlation and the accuracy mode, beside
# the built-in model.
DEFAULT_MODELS = ["design", "woodfield", "woodfield_natural", "turbulent_natural", "churchill_chu", "accuracy",
                  "accuracy+every_step"]
CSV_NAME = "validation.csv"
PAGE_NAME = "validation.html"
CSV_COLUMNS = ["experiment", "model", "peak_deviation_K", "end_deviation_K", "rms_K"]


def model_names(models: list[str] | None) -> list[str]:
    """The models to run: ``design`` always first, then the named ones (or all), each once."""
    wanted = list(models) if models else DEFAULT_MODELS[1:]
    allowed = [m for m in MODELS if m != "constant"] + ["accuracy"]
    for m in wanted:
        if m.removesuffix(EVERY_STEP) not in allowed:
            raise TavrinError(f"--model {m}: not a model; allowed: {', '.join(allowed)}, each also with "
                              f"'{EVERY_STEP}' (a filling tank updated every time step)")
    out = ["design"]
    for m in wanted:
        if m not in out:
            out.append(m)
    return out


def write_csv(outcomes, path: Path) -> Path:
    partial = path.with_name(path.name + ".partial")
    with open(partial, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(CSV_COLUMNS)
        for o in outcomes:
            d = o.deviation
            w.writerow([o.experiment.name, o.model, f"{d.peak:.3f}", f"{d.end:.3f}", f"{d.rms:.3f}"])
    os.replace(partial, path)
    return path


def validate(names: list[str] | None = None, models: list[str] | None = None,
             out_dir: str | Path = "results/validation", suite_dir: str | Path | None = None, png: bool = False,
             stream=None) -> tuple[Path, Path, list]:
    """Run the suite; returns the page, the CSV and the outcomes."""
    from tavrin.validate import page, suite

    folder = suite.find_suite(suite_dir)
    experiments = suite.load_suite(folder, names)
    chosen = model_names(models)
    out = Path(out_dir)
    work = out / "runs"
    shutil.rmtree(work, ignore_errors=True)
    outcomes = []
    for exp in experiments:
        # engine input -> outcome: a fill sees only the fill model, a discharge only its own
        done: dict[tuple[str, str] | str, suite.Outcome] = {}
        for model in chosen:
            heat = named(model)
            key: tuple[str, str] | str = (heat.fill, heat.tank_update) if exp.kind == "fill" else heat.discharge
            if key in done:
                outcomes.append(dataclasses.replace(done[key], model=heat.label))
                continue
            if stream is not None:
                print(f"{exp.name}: {model}", file=stream, flush=True)
            done[key] = suite.run_experiment(exp, heat, work)
            outcomes.append(done[key])
    out.mkdir(parents=True, exist_ok=True)
    csv_path = write_csv(outcomes, out / CSV_NAME)
    page_path = page.write_page(outcomes, experiments, chosen, out / PAGE_NAME, png=png)
    return page_path, csv_path, outcomes
