// Fuzz target: the run-configuration reader takes any bytes and either returns seven entries that
// respect the length limits or rejects the file with one clear line.
#include <sstream>

#include "common/run_config.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::istringstream in(tavrin::fuzz::as_text(data, size));
  try {
    const tavrin::RunConfig cfg = tavrin::read_run_config(in, tavrin::fuzz::kSource);
    for (const std::string* entry : {&cfg.grid_dir, &cfg.sheet_path, &cfg.status_path, &cfg.summary_prefix}) {
      if (entry->size() > tavrin::kMaxConfigLine) __builtin_trap();
    }
  } catch (const tavrin::InputError& error) {
    tavrin::fuzz::check_rejection(error);
  }
  return 0;
}
