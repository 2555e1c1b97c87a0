// fill_profile_run: one fill run of a parameter sheet at its initial ramp rate and first sweep
// temperature, with no result files. It is the training run of the profile-guided build of the
// fill simulator's core: the branches and loops of the time step are laid out for the paths this
// run takes. Usage: fill_profile_run SHEET GRID_DIR/ (GRID_DIR ending in a slash, as written by
// tavrin_grids).
#include <cstdio>
#include <memory>

#include "common/run_program.h"
#include "fueling/fill_driver.h"
#include "fueling/fill_run.h"
#include "fueling/fill_state.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fill_profile_run SHEET GRID_DIR/\n");
    return 1;
  }
  using namespace tavrin;
  auto s = std::make_unique<FillState>();
  return run_program("fill_profile_run", [&] {
    std::FILE* sink = std::tmpfile();  // the status lines of the run are not wanted
    if (sink != nullptr) s->console = sink;
    s->config.sheet_path = argv[1];
    s->config.grid_dir = argv[2];
    if (!load_fill_inputs(*s)) {
      std::fprintf(stderr, "fill_profile_run: cannot read the sheet %s\n", argv[1]);
      return 1;
    }
    s->run_count = 1;
    fill_run(*s);
    std::printf("fill_profile_run: %.3f s simulated in %lld steps\n", s->t, s->step);
    return 0;
  });
}
